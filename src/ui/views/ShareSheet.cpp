#include "ShareSheet.h"

#include "VarnelButtonStyle.h"
#include "ui/ExternalUrlOpener.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>

namespace ui {

namespace {

QList<QUrl> urlsOf(const QVariantList &items)
{
    QList<QUrl> urls;
    for (const QVariant &item : items) {
        if (item.typeId() == QMetaType::QUrl)
            urls << item.toUrl();
        else if (item.typeId() == QMetaType::QString && !item.toString().isEmpty())
            urls << QUrl::fromLocalFile(item.toString());
    }
    return urls;
}

QString defaultChooser(const QString &fileName)
{
    return QFileDialog::getSaveFileName(nullptr, ShareSheet::tr("Save a Copy"), fileName);
}

} // namespace

ShareSheet::ShareSheet(QVariantList items, FinishHandler onFinish, QWidget *presenter)
    : QDialog(presenter), m_urls(urlsOf(items)), m_onFinish(std::move(onFinish)), m_chooseSaveLocation(defaultChooser)
{
    setObjectName(QStringLiteral("share-sheet"));
    setWindowTitle(tr("Share"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);

    bool anyFile = false;
    bool anyWeb = false;
    for (const QUrl &url : m_urls)
        (url.isLocalFile() ? anyFile : anyWeb) = true;

    const auto addButton = [&](Activity activity, const QString &label, const QString &symbol, const QString &name) {
        auto *button = new QPushButton(label, this);
        button->setObjectName(name);
        button->setProperty(VarnelButtonStyle::symbolProperty, symbol);
        button->setStyle(VarnelSecondaryButtonStyle::shared());
        connect(button, &QPushButton::clicked, this, [this, activity] { perform(activity); });
        layout->addWidget(button);
    };
    if (anyWeb)
        addButton(Activity::CopyLink, tr("Copy Link"), QStringLiteral("link"), QStringLiteral("share-copy-link"));
    if (!m_urls.isEmpty())
        addButton(Activity::Open, tr("Open"), QStringLiteral("arrow.up.right.square"), QStringLiteral("share-open"));
    if (anyFile)
        addButton(Activity::SaveCopy, tr("Save a Copy…"), QStringLiteral("square.and.arrow.down"),
            QStringLiteral("share-save-copy"));
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("share-cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(cancel);
    setMinimumWidth(320);
}

void ShareSheet::setSaveLocationChooser(SaveLocationChooser chooser)
{
    m_chooseSaveLocation = chooser ? std::move(chooser) : SaveLocationChooser(defaultChooser);
}

void ShareSheet::perform(Activity activity)
{
    Outcome outcome;
    outcome.activity = activity;
    switch (activity) {
    case Activity::CopyLink: {
        QStringList texts;
        for (const QUrl &url : m_urls) {
            if (!url.isLocalFile())
                texts << url.toString(QUrl::FullyEncoded);
        }
        QGuiApplication::clipboard()->setText(texts.join(QLatin1Char('\n')));
        outcome.completed = !texts.isEmpty();
        break;
    }
    case Activity::Open:
        for (const QUrl &url : m_urls)
            openExternalUrl(url);
        outcome.completed = !m_urls.isEmpty();
        break;
    case Activity::SaveCopy:
        saveCopies(outcome);
        break;
    }
    finish(outcome);
    accept();
}

void ShareSheet::saveCopies(Outcome &outcome)
{
    outcome.completed = false;
    for (const QUrl &url : m_urls) {
        if (!url.isLocalFile())
            continue;
        const QString source = url.toLocalFile();
        const QString target = m_chooseSaveLocation(QFileInfo(source).fileName());
        if (target.isEmpty())
            return; // the learner cancelled: not completed, no error
        if (QFileInfo(target).absoluteFilePath() == QFileInfo(source).absoluteFilePath())
            continue;
        // Copy beside the target first, so a failed copy leaves an existing file untouched.
        const QString partial = target + QStringLiteral(".part");
        QFile::remove(partial);
        if (!QFile::copy(source, partial)) {
            outcome.error = tr("The copy could not be saved to %1.").arg(QFileInfo(target).fileName());
            return;
        }
        QFile::remove(target);
        if (!QFile::rename(partial, target)) {
            QFile::remove(partial);
            outcome.error = tr("The copy could not be saved to %1.").arg(QFileInfo(target).fileName());
            return;
        }
    }
    outcome.completed = true;
}

void ShareSheet::finish(const Outcome &outcome)
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_onFinish)
        m_onFinish(outcome);
}

void ShareSheet::done(int result)
{
    // Closed without choosing: no activity, not completed.
    finish(Outcome {});
    QDialog::done(result);
}

void ShareSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_anchored)
        return;
    m_anchored = true;
    if (QWidget *anchor = parentWidget()) {
        const QPoint centre = anchor->mapToGlobal(anchor->rect().center());
        move(centre - QPoint(width() / 2, height() / 2));
    }
}

} // namespace ui
