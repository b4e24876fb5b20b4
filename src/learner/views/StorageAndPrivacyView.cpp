/*
 * Shows how much space the app's data takes and runs the actions that remove it. The constructor
 * builds the cards in a scrolling column and fills them from the measurer and the stores, whose
 * signals then keep the figures, the download button and the sign-in text current. A click goes to
 * request(), which usually asks first, and then to perform(), which awaits the action, reports the
 * outcome and measures again. m_working and m_dialog together keep it to one action or dialog at a
 * time.
 */
#include "StorageAndPrivacyView.h"

#include "FigureText.h"
#include "account/AuthenticationStore.h"
#include "core/DetachedTasks.h"
#include "learner/ByteCountText.h"
#include "learner/StorageReportMeasurer.h"
#include "learning/ComponentDownloadStore.h"
#include "learning/OfflineLibrary.h"
#include "ui/ExternalUrlOpener.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ClampedText.h"
#include "ui/views/DestructiveTextButton.h"
#include "ui/views/PageBar.h"
#include "ui/views/PushButton.h"
#include "ui/views/ScreenScrollArea.h"
#include "ui/views/SymbolView.h"
#include "ui/views/VarnelButtonStyle.h"

#include <QBoxLayout>
#include <QPushButton>

namespace learner {

namespace storage_view_detail {

// One line of the report card. reportRows() fixes the order, and both the builder and showReport()
// go by it.
struct ReportRow
{
    QString title;
    QString symbol;
    // A pointer to a member rather than a value, so the table can stay constant while showReport()
    // reads the current report through it.
    qint64 LocalStorageReport::*figure;
};

// The table is built at the first call and kept, so its titles are translated once, in the
// language in use at that moment.
const std::array<ReportRow, 5> &reportRows()
{
    static const std::array<ReportRow, 5> rows {{
        {StorageAndPrivacyView::tr("Notes, bookmarks & progress"), QStringLiteral("square.and.pencil"),
            &LocalStorageReport::learningBytes},
        {StorageAndPrivacyView::tr("Downloaded files"), QStringLiteral("arrow.down.circle"),
            &LocalStorageReport::downloadBytes},
        {StorageAndPrivacyView::tr("Saved Lernit details"), QStringLiteral("tray.full"),
            &LocalStorageReport::savedDetailBytes},
        {StorageAndPrivacyView::tr("Catalogue cache"), QStringLiteral("arrow.clockwise"),
            &LocalStorageReport::cacheBytes},
        {StorageAndPrivacyView::tr("AI conversations & connections"), QStringLiteral("sparkles"),
            &LocalStorageReport::aiBytes},
    }};
    return rows;
}

// A line is simply a surface with square corners and a height of 1.
QWidget *divider(QWidget *parent)
{
    auto *line = new ui::RoundedSurface(ui::NamedColor::VDivider, 0, parent);
    line->setFixedHeight(1);
    return line;
}

} // namespace storage_view_detail

// m_steps is made from m_stores and m_ai, and m_measurer from m_settings. Members are initialised
// in the order of their declaration, so those three must be declared before the two that use them.
// The initialisers read the members and not the parameters, because ai and settings have been
// moved from by then.
StorageAndPrivacyView::StorageAndPrivacyView(
    StorageActions::Stores stores, AIDataActions ai, Settings settings, QWidget *parent)
    : ui::RoundedSurface(ui::NamedColor::VCanvas, 0, parent), m_stores(stores), m_ai(std::move(ai)),
      m_settings(std::move(settings)), m_steps(StorageActions::forStores(m_stores, m_ai)),
      m_measurer(new StorageReportMeasurer(m_settings.locations, this))
{
    setObjectName(QStringLiteral("storage-and-privacy-view"));
    setAccessibleName(tr("Storage & Privacy"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new ui::PageBar(tr("Storage & Privacy"), tr("Account"), QStringLiteral("storage"), this));

    auto *scroll = new ui::ScreenScrollArea(680, this);
    scroll->setMargins(20, 20, 20);
    QVBoxLayout *column = scroll->column();
    column->setSpacing(18);
    // The cards stack in the order of these calls. They must all exist before the two updates at
    // the end of the constructor, which write into labels that the cards create.
    column->addWidget(makeReportSection(scroll->columnWidget()));
    column->addWidget(makeFreeUpSpaceSection(scroll->columnWidget()));
    column->addWidget(makeAIAssistantSection(scroll->columnWidget()));
    column->addWidget(makeSignInSection(scroll->columnWidget()));
    column->addWidget(makePrivacySection(scroll->columnWidget()));
    column->addWidget(makeAboutSection(scroll->columnWidget()));
    // Takes the spare height, so that in a tall window the cards stay together at the top.
    column->addStretch(1);
    layout->addWidget(scroll, 1);

    connect(m_measurer, &StorageReportMeasurer::reportChanged, this, &StorageAndPrivacyView::showReport);
    connect(&m_stores.downloads, &learning::ComponentDownloadStore::recordsChanged, this,
        &StorageAndPrivacyView::updateDownloadsEnabled);
    connect(&m_stores.offline, &learning::OfflineLibrary::recordsChanged, this,
        &StorageAndPrivacyView::updateDownloadsEnabled);
    connect(&m_stores.authentication, &account::AuthenticationStore::phaseChanged, this,
        &StorageAndPrivacyView::updateSignInStatus);
    // The connections report only later changes, so the present state is put in by hand here.
    showReport();
    updateSignInStatus();
}

StorageAndPrivacyView::~StorageAndPrivacyView()
{
    // The dialog's handlers write to m_confirming and m_errorMessage. Deleting it here ends it
    // while those members still exist, whereas the base class would delete its children only after
    // they are gone.
    if (m_dialog)
        delete m_dialog.data();
}

// Refers to the measurer's own report, so callers read it afresh when they need it, as
// showReport() and updateDownloadsEnabled() do.
const LocalStorageReport &StorageAndPrivacyView::report() const
{
    return m_measurer->report();
}

void StorageAndPrivacyView::showEvent(QShowEvent *event)
{
    ui::RoundedSurface::showEvent(event);
    // Each visit measures once; the walk runs off the GUI thread, so the figures read 0 until then.
    if (!m_measuredOnce) {
        // Showing the same view again does not measure again; after that only perform() asks for
        // new figures.
        m_measuredOnce = true;
        m_measurer->remeasure();
    }
}

// Makes a card whose first item is its heading. Callers get the layout back through cardLayout()
// and add their content below.
QWidget *StorageAndPrivacyView::sectionCard(const QString &identifier, const QString &title, QWidget *parent)
{
    auto *card = new ui::RoundedSurface(ui::NamedColor::VSurface, 18, parent);
    card->setBorder(ui::NamedColor::VControlBorder);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(12);
    card->setObjectName(identifier);
    layout->addWidget(heading(title, card));
    return card;
}

// Valid only for cards from sectionCard(), which installs a QVBoxLayout. With any other layout the
// cast would be undefined behaviour.
QVBoxLayout *StorageAndPrivacyView::cardLayout(QWidget *card) const
{
    return static_cast<QVBoxLayout *>(card->layout());
}

ui::ClampedText *StorageAndPrivacyView::heading(const QString &text, QWidget *parent) const
{
    auto *label = new ui::ClampedText(text, parent);
    label->setFont(ui::VarnelTheme::font(ui::TextStyle::Headline));
    label->setColor(ui::NamedColor::VInk);
    label->setRole(ui::ClampedText::Role::Heading);
    return label;
}

ui::ClampedText *StorageAndPrivacyView::explanation(const QString &text, QWidget *parent) const
{
    auto *label = new ui::ClampedText(text, parent);
    label->setFont(ui::VarnelTheme::font(ui::TextStyle::Footnote));
    label->setColor(ui::NamedColor::VInkSecondary);
    return label;
}

// Creates the button, connects it and appends it to the card. The returned pointer is needed only
// where the button changes later, as the download button does.
QPushButton *StorageAndPrivacyView::addActionButton(
    Action action, const QString &text, const QString &identifier, ButtonLook look, QWidget *card)
{
    QPushButton *button
        = look == ButtonLook::Destructive ? new ui::DestructiveTextButton(text, card) : new ui::PushButton(text, card);
    button->setObjectName(identifier);
    // The secondary look gets its style and accessible name here; a DestructiveTextButton is left
    // as its own class sets it up.
    if (look == ButtonLook::Secondary) {
        button->setAccessibleName(text);
        button->setStyle(ui::VarnelSecondaryButtonStyle::shared());
    }
    // The click only makes a request. Whether a question comes first is decided in request(), in
    // one place for all the buttons.
    connect(button, &QPushButton::clicked, this, [this, action] { request(action); });
    cardLayout(card)->addWidget(button);
    return button;
}

QHBoxLayout *StorageAndPrivacyView::rowLayout(QWidget *row, int spacing)
{
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Builds the rows with empty figures and remembers the labels in m_figures and m_total, which
// showReport() fills in.
QWidget *StorageAndPrivacyView::makeReportSection(QWidget *parent)
{
    QWidget *card = sectionCard(QStringLiteral("storage-report-section"), tr("On this device"), parent);
    QVBoxLayout *layout = cardLayout(card);
    int index = 0;
    for (const storage_view_detail::ReportRow &row : storage_view_detail::reportRows()) {
        auto *line = new QWidget(card);
        line->setObjectName(QStringLiteral("storage-row-%1").arg(index++));
        QHBoxLayout *lineLayout = rowLayout(line, 10);
        auto *symbol = new ui::SymbolView(
            row.symbol, ui::VarnelTheme::pointSize(ui::TextStyle::Footnote), ui::NamedColor::VAccentText, line);
        lineLayout->addWidget(symbol, 0, Qt::AlignTop);
        auto *title = new ui::ClampedText(row.title, line);
        title->setFont(ui::VarnelTheme::font(ui::TextStyle::Subheadline));
        title->setColor(ui::NamedColor::VInkSecondary);
        lineLayout->addWidget(title, 1);
        lineLayout->addSpacing(12);
        auto *figure = new FigureText(QString(), ui::NamedColor::VInk, Qt::AlignRight, line);
        figure->setFont(ui::VarnelTheme::font(ui::TextStyle::Subheadline));
        // Derived from the line's name, which must therefore be set first: "storage-row-1" gives
        // "storage-row-1-figure".
        figure->setObjectName(line->objectName() + QStringLiteral("-figure"));
        lineLayout->addWidget(figure, 0, Qt::AlignTop);
        // The position in this list must equal the row's index in reportRows(), since showReport()
        // pairs the two by index.
        m_figures.append(figure);
        layout->addWidget(line);
        // Each row is followed by a line, so the last one separates the rows from the total.
        layout->addWidget(storage_view_detail::divider(card));
    }
    auto *total = new QWidget(card);
    total->setObjectName(QStringLiteral("storage-total"));
    auto *totalLayout = new QHBoxLayout(total);
    totalLayout->setContentsMargins(0, 0, 0, 0);
    auto *totalTitle = new FigureText(tr("Total"), ui::NamedColor::VInk, Qt::AlignLeft, total);
    totalTitle->setFont(ui::VarnelTheme::font(15, QFont::DemiBold));
    totalLayout->addWidget(totalTitle);
    totalLayout->addStretch(1);
    totalLayout->addSpacing(12);
    auto *sum = new FigureText(QString(), ui::NamedColor::VInk, Qt::AlignRight, total);
    sum->setObjectName(QStringLiteral("storage-total-figure"));
    sum->setFont(ui::VarnelTheme::font(15, QFont::DemiBold));
    totalLayout->addWidget(sum);
    m_total = sum;
    layout->addWidget(total);
    return card;
}

QWidget *StorageAndPrivacyView::makeFreeUpSpaceSection(QWidget *parent)
{
    QWidget *card = sectionCard(QStringLiteral("storage-free-up-section"), tr("Free up space"), parent);
    QVBoxLayout *layout = cardLayout(card);

    m_statusRow = new QWidget(card);
    m_statusRow->setObjectName(QStringLiteral("storage-status"));
    QHBoxLayout *statusLayout = rowLayout(m_statusRow, 8);
    statusLayout->addWidget(
        new ui::SymbolView(QStringLiteral("checkmark.circle.fill"), ui::VarnelTheme::pointSize(ui::TextStyle::Footnote),
            ui::NamedColor::VSuccess, m_statusRow),
        0, Qt::AlignTop);
    m_statusText = new ui::ClampedText(QString(), m_statusRow);
    m_statusText->setObjectName(QStringLiteral("storage-status-text"));
    m_statusText->setFont(ui::VarnelTheme::font(ui::TextStyle::Footnote));
    m_statusText->setColor(ui::NamedColor::VInk);
    statusLayout->addWidget(m_statusText, 1);
    // Hidden until setStatus() gets a text, so the card starts without an empty line and a lone
    // check mark.
    m_statusRow->hide();
    layout->addWidget(m_statusRow);

    addActionButton(Action::ClearCachedCatalogue, tr("Clear Cached Catalogue"), QStringLiteral("storage-clear-cache"),
        ButtonLook::Secondary, card);
    // The only action button that is kept, because it is the only one here whose enabled state
    // follows the data.
    m_deleteDownloads = addActionButton(Action::DeleteDownloadedFiles, tr("Delete Downloaded Files"),
        QStringLiteral("storage-delete-downloads"), ButtonLook::Secondary, card);
    addActionButton(Action::DeleteLearningData, tr("Delete Notes, Bookmarks & Progress"),
        QStringLiteral("storage-delete-learning"), ButtonLook::Destructive, card);
    updateDownloadsEnabled();
    return card;
}

// Runs at construction and whenever the measurer has a new report.
void StorageAndPrivacyView::showReport()
{
    const LocalStorageReport &figures = report();
    for (qsizetype i = 0; i < m_figures.size(); ++i) {
        // For i = 1 the table gives downloadBytes, and the row's name becomes "Downloaded files, "
        // followed by the formatted size.
        const qint64 bytes = figures.*(storage_view_detail::reportRows()[std::size_t(i)].figure);
        FigureText *figure = m_figures[i];
        figure->setText(byteCountText(bytes));
        // The figure's parent is its row, so the name lands on the whole line. This relies on the
        // figure being created as a direct child of that line.
        figure->parentWidget()->setAccessibleName(
            storage_view_detail::reportRows()[std::size_t(i)].title + QStringLiteral(", ") + figure->text());
    }
    FigureText *total = m_total;
    total->setText(byteCountText(figures.total()));
    total->parentWidget()->setAccessibleName(tr("Total") + QStringLiteral(", ") + total->text());
    // The button's state depends on the measured sizes as well as on the records, so it has to
    // follow a new report too.
    updateDownloadsEnabled();
}

// Either source is enough. With both record lists empty and downloadBytes at 4096 the button is
// enabled; with no records and both sizes at 0 it is disabled.
void StorageAndPrivacyView::updateDownloadsEnabled()
{
    if (!m_deleteDownloads)
        return;
    const LocalStorageReport &figures = report();
    // Files left without a record (a list that could not be read) still take space: the button
    // stays usable while the measured folders hold anything.
    const bool anything = !m_stores.downloads.records().isEmpty() || !m_stores.offline.records().isEmpty()
        || figures.downloadBytes > 0 || figures.savedDetailBytes > 0;
    m_deleteDownloads->setEnabled(anything);
}

// No value hides the row. The argument is moved into m_status first, so the lines below must read
// the member.
void StorageAndPrivacyView::setStatus(std::optional<QString> status)
{
    m_status = std::move(status);
    m_statusText->setText(m_status.value_or(QString()));
    m_statusRow->setAccessibleName(m_status.value_or(QString()));
    m_statusRow->setVisible(m_status.has_value());
}

// The entry point for every action button: checks that nothing else is going on, then asks for
// confirmation or starts the action directly.
void StorageAndPrivacyView::request(Action action)
{
    // Clicks are dropped, not queued, while an action runs or a dialog is open.
    if (m_working || m_dialog)
        return;
    // This action has no question, and confirmationText() returns an empty text for it. It must
    // therefore leave before the dialog is made.
    if (action == Action::ClearAISourceCache) {
        core::startDetached(perform(action));
        return;
    }
    const ConfirmationText text = confirmationText(action);
    // Holds the action only while its question is open; either answer clears it.
    m_confirming = action;
    ui::AlertDialog *dialog = ui::AlertDialog::confirmation(
        this, QStringLiteral("storage-confirm-") + actionIdentifier(action), text.title, text.message, text.confirm);
    m_dialog = dialog;
    connect(dialog, &ui::AlertDialog::confirmed, this, [this, action] {
        m_confirming.reset();
        core::startDetached(perform(action));
    });
    connect(dialog, &ui::AlertDialog::dismissed, this, [this] { m_confirming.reset(); });
    dialog->open();
}

// Runs one confirmed action to its end without blocking the event loop. Everything after co_await
// may happen much later, when the screen may already be closed.
QCoro::Task<> StorageAndPrivacyView::perform(Action action)
{
    // Lives in the coroutine's frame and not in the view, so it can still be checked once the view
    // is gone.
    const QPointer<StorageAndPrivacyView> self(this);
    // Set before the first wait, so request() refuses further actions until the outcome is here.
    m_working = true;
    const StorageActions::Outcome outcome = co_await StorageActions::run(action, m_steps);
    // If the view was destroyed during the wait, no member may be touched and no signal is sent.
    if (!self)
        co_return;
    m_working = false;
    if (outcome.ok()) {
        setStatus(StorageActions::statusText(action));
        m_measurer->remeasure();
    } else {
        // Connections and keys may be half removed: the figures show what is left.
        if (action == Action::RemoveAIConnections)
            m_measurer->remeasure();
        showError(outcome.error());
    }
    // The records may have changed already, while a new measurement is still to come, so the
    // button is brought up to date now.
    updateDownloadsEnabled();
    // Comes last, so listeners find the status or the error alert already in place and m_working
    // cleared.
    Q_EMIT actionFinished(action, outcome.ok());
}

void StorageAndPrivacyView::showError(const QString &message)
{
    // An empty message would leave the alert without an explanation, so a general sentence takes
    // its place.
    m_errorMessage = message.isEmpty() ? tr("Please try again.") : message;
    // m_dialog can hold one dialog, so any that is left goes before the alert takes its place.
    if (m_dialog)
        delete m_dialog.data();
    ui::AlertDialog *alert
        = ui::AlertDialog::alert(this, QStringLiteral("storage-error-alert"), tr("Couldn’t finish"), *m_errorMessage);
    m_dialog = alert;
    connect(alert, &ui::AlertDialog::dismissed, this, [this] { m_errorMessage.reset(); });
    alert->open();
}

// An opener given in the settings replaces the system's one entirely; without it the address goes
// to openExternalUrl().
void StorageAndPrivacyView::openLink(const QUrl &url)
{
    if (m_settings.openURL)
        m_settings.openURL(url);
    else
        ui::openExternalUrl(url);
}

// The values stand in the order title, confirm button, message, while request() hands them to the
// dialog as title, message, confirm button. Swapping two of them would still compile, since all
// are strings.
StorageAndPrivacyView::ConfirmationText StorageAndPrivacyView::confirmationText(Action action)
{
    switch (action) {
    case Action::ClearCachedCatalogue:
        return {tr("Clear the cached catalogue?"), tr("Clear Cache"),
            tr("Lernit titles and covers will be fetched again the next time you are online. Your notes, "
               "bookmarks, and progress are not touched.")};
    case Action::DeleteDownloadedFiles:
        return {tr("Delete downloaded files?"), tr("Delete Downloads"),
            tr("Removes every downloaded video and document from this device. You can download them again while "
               "signed in. Notes and progress are kept.")};
    case Action::DeleteLearningData:
        return {tr("Delete notes, bookmarks, and progress?"), tr("Delete My Learning Data"),
            tr("This app stores your notes, drawings, bookmarks, and resume positions only on this device. "
               "Deleting them here cannot be undone and there is no copy on the server to restore from.")};
    case Action::ResetSignIn:
        return {tr("Reset sign-in data?"), tr("Reset Sign-in Data"),
            tr("Signs you out on this device and forgets the stored tokens. Your notes, bookmarks, and progress "
               "are kept.")};
    case Action::ClearAISourceCache:
        return {};
    case Action::DeleteAIConversations:
        return {tr("Delete all AI conversations?"), tr("Delete AI Conversations"),
            tr("Removes saved AI conversations, summaries and practice for this account on this device. Anything "
               "you saved into your notes stays there. Providers keep their own records under their policies.")};
    case Action::RemoveAIConnections:
        // The text for this action follows the switch, so the function returns a value on every
        // path. An action without a case of its own would get that text as well, so a new one
        // needs its case here.
        break;
    }
    return {tr("Remove all AI connections?"), tr("Remove Connections and Keys"),
        tr("Removes every AI connection and its key from this device. Your accounts at the providers are not "
           "affected.")};
}

// Completes the dialog's name, as in "storage-confirm-delete-downloads". The same word after
// "storage-" is the button's identifier, but that is written out separately where the button is
// made, so both must be changed together.
QString StorageAndPrivacyView::actionIdentifier(Action action)
{
    switch (action) {
    case Action::ClearCachedCatalogue:
        return QStringLiteral("clear-cache");
    case Action::DeleteDownloadedFiles:
        return QStringLiteral("delete-downloads");
    case Action::DeleteLearningData:
        return QStringLiteral("delete-learning");
    case Action::ResetSignIn:
        return QStringLiteral("reset-sign-in");
    case Action::ClearAISourceCache:
        return QStringLiteral("clear-ai-cache");
    case Action::DeleteAIConversations:
        return QStringLiteral("delete-ai-conversations");
    case Action::RemoveAIConnections:
        break;
    }
    return QStringLiteral("delete-ai-connections");
}

} // namespace learner
