/*
 * Offers the actions that fit the shared URLs and hands one Outcome to the finish handler when the
 * sheet closes. Copying links and opening end at once in perform; saving runs as a coroutine that
 * asks for each place on the GUI thread, copies off it and comes back through the callback in
 * startSavingCopies. Both paths call finish before accept, because accept leads to done, which
 * would otherwise report an empty outcome first. While m_saving is set, done refuses to close the
 * sheet.
 */
#include "ShareSheet.h"

#include "VarnelButtonStyle.h"
#include "core/AtomicFile.h"
#include "core/DetachedTasks.h"
#include "core/OffThread.h"
#include "ui/ExternalUrlOpener.h"
#include "ui/VarnelTheme.h"
#include "ui/views/PushButton.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>

namespace ui {

namespace {

// Strings count as file paths, so a web address has to arrive as a QUrl; empty strings and other
// types are dropped.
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
    // A bare name would start the dialog in whatever folder the app was started from.
    return QFileDialog::getSaveFileName(nullptr, ShareSheet::tr("Save a Copy"), ShareSheet::proposedSavePath(fileName));
}

} // namespace

ShareSheet::ShareSheet(QVariantList items, FinishHandler onFinish, QWidget *presenter)
    : QDialog(presenter), m_urls(urlsOf(items)), m_onFinish(std::move(onFinish)), m_chooseSaveLocation(defaultChooser)
{
    setObjectName(QStringLiteral("share-sheet"));
    setWindowTitle(tr("Share"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 24);
    layout->setSpacing(12);

    // What is shared, named above the choices so the dialog says what it acts on.
    auto *heading = new QLabel(tr("Share"), this);
    heading->setObjectName(QStringLiteral("share-heading"));
    heading->setFont(VarnelTheme::font(TextStyle::Title3, FontDesign::Default, QFont::Bold));
    layout->addWidget(heading);
    QStringList names;
    for (const QUrl &url : std::as_const(m_urls))
        names << (url.isLocalFile() ? QFileInfo(url.toLocalFile()).fileName() : url.toDisplayString());
    auto *subject = new QLabel(this);
    subject->setObjectName(QStringLiteral("share-subject"));
    // Without this, a name holding markup could be read as rich text and not shown as written.
    subject->setTextFormat(Qt::PlainText);
    subject->setWordWrap(true);
    subject->setText(names.join(QLatin1Char('\n')));
    subject->setFont(VarnelTheme::font(TextStyle::Footnote, FontDesign::Default));
    QPalette subjectPalette = subject->palette();
    subjectPalette.setColor(QPalette::WindowText, VarnelTheme::color(NamedColor::VInkSecondary));
    subject->setPalette(subjectPalette);
    subject->setVisible(!names.isEmpty());
    layout->addWidget(subject);
    layout->addSpacing(4);

    bool anyFile = false;
    bool anyWeb = false;
    // The conditional yields the variable itself, so each URL sets one of the two flags. Two files
    // and a link set both and bring up all three buttons; files alone leave out Copy Link.
    for (const QUrl &url : m_urls)
        (url.isLocalFile() ? anyFile : anyWeb) = true;

    const auto addButton = [&](Activity activity, const QString &label, const QString &symbol, const QString &name) {
        auto *button = new PushButton(label, this);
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
    layout->addSpacing(6);
    auto *cancel = new PushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("share-cancel"));
    cancel->setStyle(VarnelSecondaryButtonStyle::shared());
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(cancel);
    setMinimumWidth(380);
}

// An empty chooser brings back the default dialog, so saveCopies can call the member without a
// check.
void ShareSheet::setSaveLocationChooser(SaveLocationChooser chooser)
{
    m_chooseSaveLocation = chooser ? std::move(chooser) : SaveLocationChooser(defaultChooser);
}

void ShareSheet::setSuggestedFileName(const QString &name)
{
    m_suggestedFileName = name;
}

// Only the last part of the name is kept: "clips/talk.mp4" becomes talk.mp4 in the documents
// folder, or in the home folder if that one is missing.
QString ShareSheet::proposedSavePath(const QString &fileName)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return QDir(folder).filePath(QFileInfo(fileName).fileName());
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
    // Set before the coroutine starts, because a QCoro task runs at once up to its first
    // suspension: the file dialog opens inside the saveCopies call below, and its event loop could
    // deliver further clicks.
    m_saving = true;
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setEnabled(false);
    core::startDetached(this, saveCopies(this, m_urls), [](ShareSheet *sheet, const Outcome &outcome) {
        // Cleared before accept, as done would turn the closing away while it is set.
        sheet->m_saving = false;
        for (QPushButton *button : sheet->findChildren<QPushButton *>())
            button->setEnabled(true);
        sheet->finish(outcome);
        sheet->accept();
    });
}

// Takes the sheet as a QPointer and the URLs by value, as the coroutine must not lean on a sheet
// that may go away during a copy; self is tested anew before each file. A cancelled dialog or a
// failed copy ends the run there, and later files are not offered.
QCoro::Task<ShareSheet::Outcome> ShareSheet::saveCopies(QPointer<ShareSheet> self, QList<QUrl> urls)
{
    Outcome outcome;
    outcome.activity = Activity::SaveCopy;
    QVariantList saved;
    bool first = true;
    for (const QUrl &url : std::as_const(urls)) {
        if (!url.isLocalFile())
            continue;
        if (!self)
            co_return outcome;
        const QString source = url.toLocalFile();
        // The suggestion goes to the first local file alone: for a link, a.mp4 and b.mp4 with
        // "talk.mp4" suggested, the chooser is offered talk.mp4 and then b.mp4.
        const QString offered
            = first && !self->m_suggestedFileName.isEmpty() ? self->m_suggestedFileName : QFileInfo(source).fileName();
        first = false;
        const QString target = self->m_chooseSaveLocation(offered);
        if (target.isEmpty())
            co_return outcome; // the learner cancelled: not completed, no error
        // Choosing the source itself needs no copy; the run goes on and can still complete,
        // without this file among the returned items.
        if (QFileInfo(target).absoluteFilePath() == QFileInfo(source).absoluteFilePath())
            continue;
        // A video can take seconds to copy: never on the GUI thread.
        const core::Result<void, core::FileError> copied
            = co_await core::offThread(&core::copyFileAtomically, source, target);
        if (!copied.ok()) {
            outcome.error = tr("The copy could not be saved to %1.").arg(QFileInfo(target).fileName());
            co_return outcome;
        }
        saved << QFileInfo(target).absoluteFilePath();
    }
    outcome.completed = true;
    outcome.returnedItems = saved;
    co_return outcome;
}

void ShareSheet::finish(const Outcome &outcome)
{
    if (m_finished)
        return;
    // Marked before the handler runs, so that a handler closing the sheet cannot bring about a
    // second report.
    m_finished = true;
    if (m_onFinish)
        m_onFinish(outcome);
}

// Cancel, Escape and the window's close button arrive here through reject, perform and the saving
// callback through accept. For the latter two the report has already gone out, and finish does
// nothing.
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
    // Centred on the presenter at the first showing only, so a sheet moved by hand is not pulled
    // back if shown again.
    if (m_anchored)
        return;
    m_anchored = true;
    if (QWidget *anchor = parentWidget()) {
        const QPoint centre = anchor->mapToGlobal(anchor->rect().center());
        move(centre - QPoint(width() / 2, height() / 2));
    }
}

} // namespace ui
