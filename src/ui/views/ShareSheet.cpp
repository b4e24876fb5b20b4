#include "ShareSheet.h"

#include "VarnelButtonStyle.h"
#include "core/AtomicFile.h"
#include "core/DetachedTasks.h"
#include "core/OffThread.h"
#include "ui/ExternalUrlOpener.h"

#include <QBoxLayout>
#include <QClipboard>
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
        startSavingCopies();
        return;
    }
    finish(outcome);
    accept();
}

void ShareSheet::startSavingCopies()
{
    if (m_saving)
        return;
    m_saving = true;
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setEnabled(false);
    core::startDetached(this, saveCopies(this, m_urls), [](ShareSheet *sheet, const Outcome &outcome) {
        sheet->m_saving = false;
        for (QPushButton *button : sheet->findChildren<QPushButton *>())
            button->setEnabled(true);
        sheet->finish(outcome);
        sheet->accept();
    });
}

QCoro::Task<ShareSheet::Outcome> ShareSheet::saveCopies(QPointer<ShareSheet> self, QList<QUrl> urls)
{
    Outcome outcome;
    outcome.activity = Activity::SaveCopy;
    for (const QUrl &url : std::as_const(urls)) {
        if (!url.isLocalFile())
            continue;
        if (!self)
            co_return outcome;
        const QString source = url.toLocalFile();
        const QString target = self->m_chooseSaveLocation(QFileInfo(source).fileName());
        if (target.isEmpty())
            co_return outcome; // the learner cancelled: not completed, no error
        if (QFileInfo(target).absoluteFilePath() == QFileInfo(source).absoluteFilePath())
            continue;
        // A video can take seconds to copy: never on the GUI thread.
        const core::Result<void, core::FileError> copied
            = co_await core::offThread(&core::copyFileAtomically, source, target);
        if (!copied.ok()) {
            outcome.error = tr("The copy could not be saved to %1.").arg(QFileInfo(target).fileName());
            co_return outcome;
        }
    }
    outcome.completed = true;
    co_return outcome;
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
    // The copies being saved end first; the sheet then finishes with their outcome.
    if (m_saving)
        return;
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
