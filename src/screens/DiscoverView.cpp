/*
 * Builds the Explore screen and keeps it in step with the catalogue store, the offline library and
 * the search box. takeLernits copies the store's list, refilter turns the settled query into
 * positions in that copy, rebuildGrid gives the grid callbacks that make cards from those
 * positions, and updateContent picks which of the four content widgets shows. The positions fit
 * only the list they were computed from, so a new list has to pass through refilter. Refreshes run
 * as detached tasks, and their results come back through the store's signals. Layout is separate:
 * applyLayout depends on the width and the text size, not on the data.
 */
#include "DiscoverView.h"

#include "AccountButton.h"
#include "BrowsingTexts.h"
#include "CoursesLinkCard.h"
#include "CoursesView.h"
#include "ListSearch.h"
#include "NoResultsPanel.h"
#include "ScreenScaffold.h"
#include "SearchDebouncer.h"
#include "account/AuthenticationStore.h"
#include "catalogue/CatalogStore.h"
#include "learning/OfflineLibrary.h"
#include "ui/DynamicTypeSize.h"
#include "ui/VarnelTheme.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/BuiltByCredit.h"
#include "ui/views/ContentUnavailableView.h"
#include "ui/views/InlineNotice.h"
#include "ui/views/LeadingGridFrame.h"
#include "ui/views/LernitCard.h"
#include "ui/views/LoadingCardsView.h"
#include "ui/views/NavigationStack.h"
#include "ui/views/ScreenHeader.h"
#include "ui/views/ScreenScrollArea.h"
#include "ui/views/SearchField.h"
#include "ui/views/SymbolButton.h"
#include "ui/views/TextLinkButton.h"
#include "ui/views/VarnelLogo.h"
#include "ui/views/VirtualCardGrid.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QStyle>

namespace screens {

using ui::NamedColor;
using ui::VarnelTheme;

namespace {

// The limit itself counts as wide: 700 can be wide, 699 cannot.
constexpr int kExploreWideWidth = 700;
constexpr int kMinimumColumn = 320;
constexpr int kMaximumColumn = 460;

} // namespace

// The order matters: the header and all content widgets must exist before the connections are made
// and before the closing takeLernits and applyLayout, which use them through their pointers
// without a null check.
DiscoverView::DiscoverView(catalogue::CatalogStore &catalog, catalogue::CourseStore &courses,
    learning::OfflineLibrary &offline, account::AuthenticationStore &authentication, ui::CoverImageLoader &covers,
    Navigator &navigator, QWidget *parent)
    : ui::RoundedSurface(NamedColor::VCanvas, 0, parent), m_catalog(catalog), m_courses(courses), m_offline(offline),
      m_authentication(authentication), m_covers(covers), m_navigator(navigator),
      m_now([] { return QDateTime::currentDateTimeUtc(); }), m_search(new SearchDebouncer(this))
{
    setObjectName(QStringLiteral("discover-view"));
    // A click on an empty part of the screen can take the focus, and so moves it out of the search
    // field.
    setFocusPolicy(Qt::ClickFocus);
    // makeHeader runs here, as an argument, and sets m_searchField; the connections further down
    // rely on that.
    m_scroll = buildScreenScaffold(this, makeHeader(), QStringLiteral("catalog-scroll"));
    QWidget *column = m_scroll->columnWidget();
    QVBoxLayout *stack = m_scroll->column();
    stack->setSpacing(10);
    stack->addSpacing(12);
    m_coursesLink = new CoursesLinkCard(column);
    connect(m_coursesLink, &QAbstractButton::clicked, this, &DiscoverView::openCourses);
    stack->addWidget(m_coursesLink);
    stack->addWidget(makeCountRow(column));
    m_noticeSlot = new QWidget(column);
    auto *noticeLayout = new QVBoxLayout(m_noticeSlot);
    noticeLayout->setContentsMargins(0, 0, 0, 2);
    stack->addWidget(m_noticeSlot);

    // All four content widgets go into the column once and stay there; updateContent only switches
    // which one is visible.
    m_loading = new ui::LoadingCardsView(column);
    stack->addWidget(m_loading);
    m_grid = new ui::VirtualCardGrid(kMinimumColumn, kMaximumColumn, column);
    m_grid->setObjectName(QStringLiteral("catalog-grid"));
    // The height depends on the column width and on m_anyInstructor and m_anySummary, so the grid
    // gets a function and not a number.
    m_grid->setRowHeight([this](int width) { return cardRowHeight(width); });
    m_gridFrame = new ui::LeadingGridFrame(m_grid, column);
    stack->addWidget(m_gridFrame);
    m_noResults = new NoResultsPanel(column);
    connect(m_noResults->clearButton(), &QPushButton::clicked, this, &DiscoverView::clearSearch);
    stack->addWidget(m_noResults);
    m_unavailable = new ui::ContentUnavailableView(
        QStringLiteral("wifi.exclamationmark"), NamedColor::VAccent, tr("Couldn’t load Lernits"), column);
    m_unavailable->setObjectName(QStringLiteral("catalog-unavailable"));
    QPushButton *retry = m_unavailable->addAction(tr("Try Again"), QStringLiteral("catalog-retry-button"));
    connect(retry, &QPushButton::clicked, this, &DiscoverView::refreshNow);
    stack->addWidget(m_unavailable);
    stack->addStretch(1);

    // The grid and the field's active mark follow the settled query, not each key press.
    connect(m_search, &SearchDebouncer::queryChanged, this, [this] {
        refilter();
        m_searchField->setActive(!m_search->query().isEmpty());
    });
    // Text goes back from the debouncer to the field as well, so a clear that starts in the
    // no-results panel also empties the field.
    connect(
        m_search, &SearchDebouncer::textChanged, this, [this](const QString &text) { m_searchField->setText(text); });
    connect(m_searchField, &ui::SearchField::textEdited, m_search, &SearchDebouncer::setText);
    connect(m_searchField, &ui::SearchField::clearRequested, this, &DiscoverView::clearSearch);

    connect(&m_catalog, &catalogue::CatalogStore::lernitsChanged, this, &DiscoverView::takeLernits);
    connect(&m_catalog, &catalogue::CatalogStore::isLoadingChanged, this, &DiscoverView::updateContent);
    connect(&m_catalog, &catalogue::CatalogStore::isRefreshingChanged, this, &DiscoverView::updateStatus);
    // Goes to updateContent and not just updateNotice, because the unavailable panel uses the
    // notice's message as its description.
    connect(&m_catalog, &catalogue::CatalogStore::noticeChanged, this, &DiscoverView::updateContent);
    connect(&m_catalog, &catalogue::CatalogStore::lastUpdatedChanged, this, &DiscoverView::updateStatus);
    connect(&m_catalog, &catalogue::CatalogStore::totalCountChanged, this, &DiscoverView::updateStatus);
    // Saved details and covers change the cards' badges and covers.
    connect(&m_offline, &learning::OfflineLibrary::recordsChanged, this, &DiscoverView::rebuildGrid);
    connect(&m_offline, &learning::OfflineLibrary::coverIDsChanged, this, &DiscoverView::rebuildGrid);

    auto *find = new QShortcut(QKeySequence::Find, this);
    connect(
        find, &QShortcut::activated, this, [this] { m_searchField->lineEdit()->setFocus(Qt::ShortcutFocusReason); });
    auto *reload = new QShortcut(QKeySequence::Refresh, this);
    connect(reload, &QShortcut::activated, this, &DiscoverView::refreshNow);

    // The signals report later changes only, so the list the store already holds is taken here.
    takeLernits();
    applyLayout();
}

DiscoverView::~DiscoverView()
{
    // The appearance refresh belongs to the screen; "Try Again" runs on.
    m_lifetime.cancel();
}

ui::ScreenHeader *DiscoverView::makeHeader()
{
    m_header = new ui::ScreenHeader(tr("Explore"), this);
    m_header->setObjectName(QStringLiteral("catalog-header"));
    m_header->title()->setObjectName(QStringLiteral("catalog-title"));
    // Without a sidebar the toggle is not made and m_sidebarToggle stays null.
    if (m_navigator.hasSidebar()) {
        m_sidebarToggle = new ui::SymbolButton(
            QStringLiteral("sidebar.left"), 17, NamedColor::VAccentText, QSize(40, 40), m_header);
        m_sidebarToggle->setPlate(NamedColor::VSurfaceMuted, 14);
        m_sidebarToggle->setObjectName(QStringLiteral("ipad-sidebar-toggle"));
        m_sidebarToggle->setAccessibleName(tr("Show or hide sidebar"));
        connect(m_sidebarToggle, &QAbstractButton::clicked, this, [this] { m_navigator.toggleSidebar(); });
        m_header->addLeading(m_sidebarToggle);
    }
    m_header->addLeading(new ui::VarnelLogo(ui::VarnelLogo::Form::Compact, m_header));
    ui::SearchField::Style style;
    style.prompt = tr("Search all Lernits");
    style.fieldIdentifier = QStringLiteral("catalog-search-field");
    style.accessibleName = tr("Search Lernits");
    style.trailingInset = 6;
    style.clearOverhang = 0;
    style.font = VarnelTheme::font(17, QFont::Medium);
    m_searchField = new ui::SearchField(style, m_header);
    // The field never gets so narrow that its prompt is cut short.
    QLineEdit *edit = m_searchField->lineEdit();
    // The minimum width adds up what surrounds the prompt. For a prompt 180 wide, text margins of
    // 8 on each side and a frame 2 thick, it is 180 + 8 + 8 + 4 + 4 = 204.
    const QMargins textMargins = edit->textMargins();
    const int frame
        = edit->hasFrame() ? 2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) : 0;
    // A line edit keeps 2 pixels of its own on each side of the text.
    edit->setMinimumWidth(
        edit->fontMetrics().horizontalAdvance(style.prompt) + textMargins.left() + textMargins.right() + frame + 4);
    m_header->setAccessory(m_searchField, 520);
    m_refresh = new ui::TextLinkButton(
        tr("Refresh"), VarnelTheme::font(15, QFont::DemiBold), NamedColor::VAccentText, m_header);
    m_refresh->setObjectName(QStringLiteral("catalog-refresh-button"));
    m_refresh->setToolTip(tr("Refresh the catalogue (F5)"));
    connect(m_refresh, &QAbstractButton::clicked, this, &DiscoverView::refreshNow);
    m_header->addTrailing(m_refresh);
    m_account = new AccountButton(m_authentication, m_navigator, 40, m_header);
    m_header->addTrailing(m_account);
    m_header->addTrailing(new ui::BuiltByCredit(ui::BuiltByCredit::Form::Compact, m_header));
    return m_header;
}

// Both texts start empty and are filled by updateStatus. The stretch between them pushes the title
// and the status to opposite ends while the row runs left to right.
QWidget *DiscoverView::makeCountRow(QWidget *parent)
{
    auto *row = new QWidget(parent);
    m_countRow = new QBoxLayout(QBoxLayout::LeftToRight, row);
    m_countRow->setContentsMargins(0, 0, 0, 0);
    m_countRow->setSpacing(12);
    QFont titleFont = VarnelTheme::font(20, QFont::Bold);
    m_countTitle = ui::makeText({}, titleFont, NamedColor::VInk, 1, row);
    m_countTitle->setRole(ui::ClampedText::Role::Heading);
    m_countTitle->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_status = ui::makeText({}, VarnelTheme::font(13, QFont::Medium), NamedColor::VInkSecondary, 1, row);
    m_status->setObjectName(QStringLiteral("catalog-status"));
    m_countRow->addWidget(m_countTitle, 0, Qt::AlignBottom);
    m_countRow->addStretch(1);
    m_countRow->addWidget(m_status, 0, Qt::AlignBottom);
    return row;
}

void DiscoverView::applyLayout()
{
    // Both conditions must hold: 900 wide at an accessibility text size still gets the narrow
    // layout.
    const bool wide = width() >= kExploreWideWidth && !ui::isAccessibilitySize(ui::currentDynamicTypeSize());
    // m_wide starts as true, so without m_layoutApplied the first call on a wide screen would
    // return here and leave the margins and spacing unset.
    if (wide == m_wide && m_layoutApplied)
        return;
    m_wide = wide;
    m_layoutApplied = true;

    m_searchField->setMinimumHeight(wide ? 46 : 44);

    const int side = wide ? 32 : 20;
    m_scroll->setMargins(0, side, 28);
    m_grid->setSpacing(wide ? 20 : 12);
    m_gridFrame->fit();
    // The count row stacks at the accessibility sizes.
    m_countRow->setDirection(
        ui::isAccessibilitySize(ui::currentDynamicTypeSize()) ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

// Takes the store's current list, works out how tall its cards can get, and then filters it again
// with the query already settled.
void DiscoverView::takeLernits()
{
    m_lernits = m_catalog.lernits();
    // Rows are as tall as the tallest card the list can have; cheaper rows when no Lernit has
    // an instructor or a summary.
    bool instructor = false;
    bool summary = false;
    // The loop stops once both flags are true, since later Lernits cannot change them. A list with
    // summaries but no instructor is read to its end and gives false and true.
    for (const catalogue::Lernit &lernit : std::as_const(m_lernits)) {
        instructor = instructor || lernit.hasInstructorName();
        summary = summary || !lernit.displaySummary().isEmpty();
        if (instructor && summary)
            break;
    }
    // The function passed is the same as before; it is set again because the flags it reads have
    // changed, and with them the heights it returns. Both flags start as true, so an empty first
    // list already turns them off.
    if (instructor != m_anyInstructor || summary != m_anySummary) {
        m_anyInstructor = instructor;
        m_anySummary = summary;
        m_grid->setRowHeight([this](int width) { return cardRowHeight(width); });
    }
    // Until this call m_positions still holds indexes into the previous list.
    refilter();
}

// The positions come first, because both the grid and updateContent read them. If the first and
// fourth of five Lernits match, m_positions is {0, 3}, and grid index 1 stands for
// m_lernits.at(3).
void DiscoverView::refilter()
{
    m_positions = matchingPositions(m_lernits, m_search->query());
    rebuildGrid();
    updateContent();
}

// Hands over a count and two callbacks, not finished cards. The callbacks look up the Lernit,
// cover and saved state when they run, so this is also enough when only the offline library has
// changed and the positions have not.
void DiscoverView::rebuildGrid()
{
    m_grid->setCards(
        m_positions.size(), [this](qsizetype index, QWidget *parent) { return makeCard(index, parent); },
        [this](QWidget *cell, qsizetype index) { return refillCard(cell, index); });
}

// Checks the set of cover ids first, so a Lernit without a saved cover yields no value here, not a
// URL.
std::optional<QUrl> DiscoverView::coverOf(const catalogue::Lernit &lernit) const
{
    if (m_offline.coverIDs().contains(lernit.id()))
        return m_offline.coverURL(lernit.id());
    return std::nullopt;
}

ui::SavedOnDevice DiscoverView::savedOf(const catalogue::Lernit &lernit) const
{
    return m_offline.isSaved(lernit.id()) ? ui::SavedOnDevice::Yes : ui::SavedOnDevice::No;
}

// The index counts the matches, not the whole list, and goes through m_positions to reach the
// Lernit. An index out of range gives null.
QWidget *DiscoverView::makeCard(qsizetype index, QWidget *parent)
{
    if (index < 0 || index >= m_positions.size())
        return nullptr;
    const catalogue::Lernit &lernit = m_lernits.at(m_positions.at(index));
    // Rows are as tall as the tallest card the list can hold; each card keeps its own height at the
    // top of its cell, so one Lernit's instructor line does not stretch every other card.
    auto *cell = new QWidget(parent);
    auto *layout = new QVBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *card
        = new ui::LernitCard(lernit, coverOf(lernit), savedOf(lernit), ui::currentDynamicTypeSize(), cell, &m_covers);
    // The grid refills its cells as it scrolls: a click opens the Lernit shown now.
    connect(card, &QAbstractButton::clicked, this, [this, card] { openLernit(card->lernit()); });
    layout->addWidget(card);
    layout->addStretch(1);
    return cell;
}

// Reuses a cell built by makeCard, whose card is a direct child. False leaves the cell untouched
// and tells the grid that it cannot be reused; after setContent a click opens the new Lernit,
// because the click handler asks the card.
bool DiscoverView::refillCard(QWidget *cell, qsizetype index)
{
    auto *card = cell->findChild<ui::LernitCard *>(QString(), Qt::FindDirectChildrenOnly);
    // A card made at another text size has another shape: the grid makes a new one.
    if (!card || index < 0 || index >= m_positions.size()
        || card->isLarge() != ui::isAccessibilitySize(ui::currentDynamicTypeSize()))
        return false;
    const catalogue::Lernit &lernit = m_lernits.at(m_positions.at(index));
    card->setContent(lernit, coverOf(lernit), savedOf(lernit));
    return true;
}

// Measures a temporary card that holds the tallest Lernit the two flags allow. It never walks the
// list, so the cost does not grow with the catalogue.
int DiscoverView::cardRowHeight(int columnWidth) const
{
    const ui::LernitCard prototype(
        ui::LernitCard::tallestLernit({.instructor = m_anyInstructor, .summary = m_anySummary}), std::nullopt,
        ui::SavedOnDevice::No);
    return prototype.heightForWidth(columnWidth);
}

// Builds a new list on each call; filteredCount is the cheaper choice when only the number is
// needed.
QList<catalogue::Lernit> DiscoverView::filteredLernits() const
{
    QList<catalogue::Lernit> shown;
    shown.reserve(m_positions.size());
    for (const qsizetype position : m_positions)
        shown.append(m_lernits.at(position));
    return shown;
}

// Returns what updateStatus last wrote, so it is only as fresh as that call.
QString DiscoverView::countTitle() const
{
    return m_countTitle->text();
}

// Passes both the settled query and the typed text, which can differ while the debouncer is
// waiting. No value means there is no line to show, and updateStatus then hides the label.
std::optional<QString> DiscoverView::statusLine() const
{
    CatalogueStatus status;
    status.loadedCount = m_lernits.size();
    status.totalCount = m_catalog.totalCount();
    status.isLoading = m_catalog.isLoading();
    status.isRefreshing = m_catalog.isRefreshing();
    status.lastUpdated = m_catalog.lastUpdated();
    status.settledQuery = m_search->query();
    status.typedText = m_search->text();
    return exploreStatusLine(status, m_now());
}

// The function must not be empty: updateStatus calls it at once through statusLine, and calling an
// empty std::function throws.
void DiscoverView::setClock(std::function<QDateTime()> now)
{
    m_now = std::move(now);
    updateStatus();
}

void DiscoverView::updateStatus()
{
    const bool empty = m_lernits.isEmpty();
    m_countTitle->setText(exploreCountTitle(m_lernits.size(), m_positions.size()));
    // The name follows the list and not the loading flag, so it stays "catalog-count-loading" as
    // long as there are no Lernits, even after a load has ended.
    m_countTitle->setObjectName(empty ? QStringLiteral("catalog-count-loading") : QStringLiteral("catalog-count"));
    m_countTitle->setAccessibleName(exploreCountAccessibleName(m_lernits.size(), m_positions.size()));
    const std::optional<QString> line = statusLine();
    m_status->setText(line.value_or(QString()));
    m_status->setVisible(line.has_value());
    m_status->setMaximumLines(ui::isAccessibilitySize(ui::currentDynamicTypeSize()) ? 0 : 1);
}

void DiscoverView::updateNotice()
{
    const std::optional<catalogue::CatalogNotice> &notice = m_catalog.notice();
    // With an empty list no banner is shown, since the unavailable panel then carries the message
    // itself.
    const bool show = notice && !m_lernits.isEmpty();
    auto *current = m_noticeSlot->findChild<ui::InlineNotice *>(QString(), Qt::FindDirectChildrenOnly);
    // A banner with the same message and kind is kept. The test of show has to come first: it is
    // what guarantees that notice holds a value when it is read after it.
    if (current
        && (!show || current->message() != notice->message
            || current->kind() != ui::InlineNotice::kindOf(notice->kind))) {
        // deleteLater waits for the event loop, so the old banner is hidden now to keep it from
        // showing beside its successor.
        current->hide();
        current->deleteLater();
        current = nullptr;
    }
    if (show && !current) {
        auto *banner = new ui::InlineNotice(*notice, m_noticeSlot);
        banner->setObjectName(QStringLiteral("catalog-notice"));
        m_noticeSlot->layout()->addWidget(banner);
    }
    m_noticeSlot->setVisible(show);
}

// Works out the state from the list, the positions and the loading flag, then brings the widgets,
// the notice and the status line into line with it.
void DiscoverView::updateContent()
{
    const bool empty = m_lernits.isEmpty();
    // Loading counts only while the list is empty, so a reload keeps the grid on screen. With 12
    // Lernits and no match the state is NoResults; with none and no load running it is
    // Unavailable.
    if (m_catalog.isLoading() && empty)
        m_state = ContentState::Loading;
    else if (!empty && !m_positions.isEmpty())
        m_state = ContentState::Results;
    else if (!empty)
        m_state = ContentState::NoResults;
    else
        m_state = ContentState::Unavailable;

    m_loading->setVisible(m_state == ContentState::Loading);
    m_grid->setVisible(m_state == ContentState::Results);
    m_gridFrame->setVisible(m_state == ContentState::Results);
    m_noResults->setVisible(m_state == ContentState::NoResults);
    if (m_state == ContentState::NoResults)
        m_noResults->setSearchText(m_search->text());
    m_unavailable->setVisible(m_state == ContentState::Unavailable);
    if (m_state == ContentState::Unavailable) {
        const std::optional<catalogue::CatalogNotice> &notice = m_catalog.notice();
        m_unavailable->setDescription(notice ? notice->message : tr("Check your connection and try again."));
    }
    updateNotice();
    updateStatus();
}

// Resets only the debouncer; its signals then empty the field and filter again.
void DiscoverView::clearSearch()
{
    m_search->clear();
}

// Does nothing when the screen is not on a navigation stack or when the navigator returns no page.
void DiscoverView::openLernit(const catalogue::Lernit &lernit)
{
    ui::NavigationStack *stack = ui::NavigationStack::of(this);
    if (!stack)
        return;
    if (QWidget *page = m_navigator.lernitPage(LernitPageRequest {lernit, tr("Back to Lernits"), std::nullopt}))
        stack->push(page);
}

// The page is created only after a stack is found, so none is left without an owner. Each click
// makes a new one.
void DiscoverView::openCourses()
{
    if (ui::NavigationStack *stack = ui::NavigationStack::of(this))
        stack->push(new CoursesView(m_courses, m_catalog, m_authentication, m_covers, m_navigator));
}

void DiscoverView::refreshNow()
{
    // Not tied to the screen: the refresh goes on when the screen goes.
    core::startDetached(m_catalog.refresh(catalogue::Force::Yes, core::DetachedTasks::instance().quitToken()));
}

// A spontaneous show comes from the window system, for instance when a minimised window is
// restored, and does not ask for a refresh. The status line is rewritten on every show because its
// text depends on the current time.
void DiscoverView::showEvent(QShowEvent *event)
{
    ui::RoundedSurface::showEvent(event);
    applyLayout();
    updateStatus();
    // The screen never puts the keyboard into the search field by itself.
    if (!m_hasAppeared) {
        // The focus is set only on the first show; later ones leave it where it is.
        m_hasAppeared = true;
        setFocus(Qt::OtherFocusReason);
    }
    // Each appearance asks; the store decides from its freshness rule whether to fetch.
    if (!event->spontaneous())
        core::startDetached(m_catalog.refresh(catalogue::Force::No, m_lifetime));
}

// Runs for every size change, but applyLayout acts only when the limit is crossed: at an ordinary
// text size 690 to 710 switches the layout, 710 to 900 does not.
void DiscoverView::resizeEvent(QResizeEvent *event)
{
    ui::RoundedSurface::resizeEvent(event);
    applyLayout();
}

} // namespace screens
