/*
 * Shows the courses held by the course store as a searchable grid of cards, with other views for
 * loading, failure and a search without hits. A change of the list or of the search text goes
 * through refilter, which rebuilds m_filtered, hands it to the grid and calls updateContent.
 * Changes of loading or notice alone go straight to updateContent, which picks the one view to
 * show. Showing the screen starts a load and then restores the session, both in a coroutine that
 * can outlive the screen.
 */
#include "CoursesView.h"

#include "AccountButton.h"
#include "BrowsingTexts.h"
#include "CourseCard.h"
#include "CourseDetailView.h"
#include "ListSearch.h"
#include "ScreenScaffold.h"
#include "account/AuthenticationStore.h"
#include "catalogue/CatalogStore.h"
#include "catalogue/CourseStore.h"
#include "core/SearchFold.h"
#include "ui/DynamicTypeSize.h"
#include "ui/VarnelTheme.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/ContentUnavailableView.h"
#include "ui/views/InlineNotice.h"
#include "ui/views/LeadingGridFrame.h"
#include "ui/views/LoadingCardsView.h"
#include "ui/views/NavigationStack.h"
#include "ui/views/PageBar.h"
#include "ui/views/ScreenHeader.h"
#include "ui/views/ScreenScrollArea.h"
#include "ui/views/SearchField.h"
#include "ui/views/TextLinkButton.h"
#include "ui/views/VarnelButtonStyle.h"
#include "ui/views/VarnelLogo.h"
#include "ui/views/VirtualCardGrid.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>

namespace screens {

using ui::NamedColor;
using ui::VarnelTheme;

namespace {

// From this width on the wide margins and spacing apply: 699 is narrow, 700 is wide.
constexpr int kCoursesWideWidth = 700;

// Sample data for measuring only, never listed. The long runs of wide letters make title and
// summary wrap over many lines, so a card made from it needs as much height as the texts can ask
// for.
catalogue::VarnelCourse tallestCourse()
{
    catalogue::VarnelCourse::Fields fields;
    const QString words = QStringLiteral("Wwwwwwww ").repeated(40);
    fields.title = words;
    fields.summary = words;
    fields.instructorName = QStringLiteral("Wwwwwwww Wwwwwwww");
    return catalogue::VarnelCourse(fields);
}

} // namespace

CoursesView::CoursesView(catalogue::CourseStore &courses, catalogue::CatalogStore &catalog,
    account::AuthenticationStore &authentication, ui::CoverImageLoader &covers, Navigator &navigator, QWidget *parent)
    : ui::RoundedSurface(NamedColor::VCanvas, 0, parent), m_courses(courses), m_catalog(catalog),
      m_authentication(authentication), m_covers(covers), m_navigator(navigator)
{
    setObjectName(QStringLiteral("courses-view"));
    // makeHeader runs as an argument of this call, so the search field it creates exists before
    // its signals are connected further down. The page bar starts hidden, and showEvent decides
    // whether it is needed.
    m_scroll = buildScreenScaffold(this, makeHeader(), QStringLiteral("courses-scroll"), [this](QVBoxLayout *above) {
        m_bar = new ui::PageBar(tr("Courses"), tr("Explore"), QStringLiteral("courses"), this);
        m_bar->hide();
        above->addWidget(m_bar);
    });
    QWidget *column = m_scroll->columnWidget();
    QVBoxLayout *stack = m_scroll->column();
    stack->setSpacing(14);
    stack->addSpacing(12);

    auto *heading = new QHBoxLayout;
    QFont countFont = VarnelTheme::font(20, QFont::Bold, ui::FontDesign::Default);
    m_countTitle = ui::makeText({}, countFont, NamedColor::VInk, 1, column);
    m_countTitle->setRole(ui::ClampedText::Role::Heading);
    // With a fixed height and bottom alignment the large count and the small caption share their
    // lower edge.
    m_countTitle->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    heading->addWidget(m_countTitle, 0, Qt::AlignBottom);
    heading->addStretch(1);
    auto *caption = ui::makeText(tr("Courses organise Lernits into chapters"),
        VarnelTheme::font(ui::TextStyle::Caption), NamedColor::VInkSecondary, 1, column);
    caption->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    heading->addWidget(caption, 0, Qt::AlignBottom);
    stack->addLayout(heading);

    m_noticeSlot = new QWidget(column);
    auto *noticeLayout = new QVBoxLayout(m_noticeSlot);
    noticeLayout->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_noticeSlot);
    m_loading = new ui::LoadingCardsView(column);
    stack->addWidget(m_loading);
    m_unavailable = new ui::ContentUnavailableView(
        QStringLiteral("wifi.exclamationmark"), NamedColor::VAccent, tr("Couldn’t load Courses"), column);
    m_unavailable->setObjectName(QStringLiteral("courses-unavailable"));
    stack->addWidget(m_unavailable);
    m_noResults = ui::makeSearchNoResultsView(column);
    m_noResults->setObjectName(QStringLiteral("courses-no-results"));
    // The same way back as Explore's: the field's own clear button is small and far from here.
    QPushButton *clear = m_noResults->addAction(tr("Clear search"), QStringLiteral("courses-no-results-clear-button"));
    clear->setStyle(ui::VarnelSecondaryButtonStyle::shared());
    connect(clear, &QPushButton::clicked, this, [this] { setSearchText({}); });
    stack->addWidget(m_noResults);
    m_grid = new ui::VirtualCardGrid(320, 460, column);
    m_grid->setObjectName(QStringLiteral("courses-grid"));
    // The grid asks for a row height by column width, and one measured height serves every row.
    m_grid->setRowHeight([this](int width) { return cardRowHeight(width); });
    m_gridFrame = new ui::LeadingGridFrame(m_grid, column);
    stack->addWidget(m_gridFrame);
    stack->addStretch(1);

    connect(m_searchField, &ui::SearchField::textEdited, this, &CoursesView::setSearchText);
    connect(m_searchField, &ui::SearchField::clearRequested, this, [this] { setSearchText({}); });
    // A changed list has to be filtered again before it is shown. The loading and notice signals
    // leave the list alone and need only the cheaper updateContent.
    connect(&m_courses, &catalogue::CourseStore::coursesChanged, this, &CoursesView::refilter);
    connect(&m_courses, &catalogue::CourseStore::isLoadingChanged, this, &CoursesView::updateContent);
    connect(&m_courses, &catalogue::CourseStore::noticeChanged, this, &CoursesView::updateContent);
    // Both shortcuts belong to the view but listen in the whole window, so they also work while
    // the focus is in another part of it.
    auto *find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] { m_searchField->setFocus(Qt::ShortcutFocusReason); });
    auto *reloadKey = new QShortcut(QKeySequence::Refresh, this);
    connect(reloadKey, &QShortcut::activated, this, &CoursesView::reload);

    // The store may already hold courses, and no signal would announce those, so the first fill is
    // done by hand.
    refilter();
    applyLayout();
}

CoursesView::~CoursesView()
{
    // Tells a running appear to stop. A reload started by hand uses another token and goes on.
    m_lifetime.cancel();
}

// Runs inside the constructor before m_scroll is set, so it may use only the header parts it makes
// itself and the references from the initialiser list.
ui::ScreenHeader *CoursesView::makeHeader()
{
    m_header = new ui::ScreenHeader(tr("Courses"), this);
    m_header->setObjectName(QStringLiteral("courses-header"));
    m_header->title()->setObjectName(QStringLiteral("courses-title"));
    m_header->addLeading(new ui::VarnelLogo(ui::VarnelLogo::Form::Compact, m_header));
    ui::SearchField::Style style;
    style.prompt = tr("Search courses");
    style.fieldIdentifier = QStringLiteral("courses-search-field");
    style.accessibleName = tr("Search courses");
    style.trailingInset = 12;
    style.font = VarnelTheme::font(17, QFont::Normal);
    m_searchField = new ui::SearchField(style, m_header);
    m_header->setAccessory(m_searchField, 520);
    m_refresh = new ui::TextLinkButton(
        tr("Refresh"), VarnelTheme::font(15, QFont::DemiBold), NamedColor::VAccentText, m_header);
    m_refresh->setObjectName(QStringLiteral("courses-refresh-button"));
    m_refresh->setToolTip(tr("Reload the Courses (F5)"));
    connect(m_refresh, &QAbstractButton::clicked, this, &CoursesView::reload);
    m_header->addTrailing(m_refresh);
    m_account = new AccountButton(m_authentication, m_navigator, 44, m_header);
    m_header->addTrailing(m_account);
    return m_header;
}

// Runs on each show and resize, and does its work only when the wide or narrow choice changes.
void CoursesView::applyLayout()
{
    // Accessibility text sizes keep the narrow margins at any width, which leaves more room for
    // the large letters.
    const bool wide = width() >= kCoursesWideWidth && !ui::isAccessibilitySize(ui::currentDynamicTypeSize());
    // The second flag lets the first call through even if its result equals the initial m_wide.
    // Without it the margins might never be set.
    if (wide == m_wide && m_layoutApplied)
        return;
    m_wide = wide;
    m_layoutApplied = true;
    const int side = wide ? 32 : 20;
    m_scroll->setMargins(0, side, 28);
    m_grid->setSpacing(wide ? 20 : 12);
    // Comes last, after the margins and the spacing have their new values.
    m_gridFrame->fit();
}

// The single way to change the search, used for typing, the field's clear button and the button of
// the empty result.
void CoursesView::setSearchText(const QString &text)
{
    // The field is compared as well, because its text can differ from the stored one when the call
    // does not come from typing.
    if (text == m_searchText && m_searchField->text() == text)
        return;
    // Stored before the field is set, so that a further call with the same text finds both equal
    // and stops above.
    m_searchText = text;
    m_searchField->setText(text);
    refilter();
}

void CoursesView::refilter()
{
    // Replaced before setCards, which takes its count from here and whose card maker reads from
    // the same list.
    m_filtered = matchingItems(m_courses.courses(), core::foldedQuery(m_searchText));
    m_grid->setCards(m_filtered.size(), [this](qsizetype index, QWidget *parent) -> QWidget * {
        // The card maker reads m_filtered when it is called, so an index that no longer fits the
        // present list gives no card instead of reading past the end.
        if (index < 0 || index >= m_filtered.size())
            return nullptr;
        // The card and its click handler work on a copy, since the next refilter replaces the list
        // while the card may still exist.
        const catalogue::VarnelCourse course = m_filtered.at(index);
        auto *card = new CourseCard(m_authentication, course, m_covers, parent);
        connect(card, &QAbstractButton::clicked, this, [this, course] { openCourse(course); });
        return card;
    });
    // Has to follow the filtering, because the choice between results and no results depends on
    // m_filtered.
    updateContent();
}

// Measures a card that is never shown, filled with the sample course, at the given column width.
// This gives a row height without building the real cards. The sample is made once, while the card
// is built anew for each call.
int CoursesView::cardRowHeight(int columnWidth) const
{
    static const catalogue::VarnelCourse tallest = tallestCourse();
    const CourseCard prototype(m_authentication, tallest, m_covers);
    return prototype.heightForWidth(columnWidth);
}

QString CoursesView::countTitle() const
{
    return m_countTitle->text();
}

void CoursesView::updateNotice()
{
    const std::optional<catalogue::CatalogNotice> &notice = m_courses.notice();
    auto *current = m_noticeSlot->findChild<ui::InlineNotice *>(QString(), Qt::FindDirectChildrenOnly);
    // A banner stays as long as its message and its kind both match the store's notice, so
    // repeated updates do not rebuild it.
    if (current
        && (!notice || current->message() != notice->message
            || current->kind() != ui::InlineNotice::kindOf(notice->kind))) {
        // Hidden right away, since the deletion waits for the event loop and the new banner may be
        // added just below.
        current->hide();
        current->deleteLater();
        current = nullptr;
    }
    if (notice && !current) {
        auto *banner = new ui::InlineNotice(*notice, m_noticeSlot);
        banner->setObjectName(QStringLiteral("courses-notice"));
        m_noticeSlot->layout()->addWidget(banner);
    }
    // Without a notice the whole slot goes, so that it leaves no gap above the cards.
    m_noticeSlot->setVisible(notice.has_value());
}

// Derives the state afresh from the store and m_filtered, then shows the views that belong to it
// and hides the others. It relies on refilter having run since the list or the search last
// changed.
void CoursesView::updateContent()
{
    const QList<catalogue::VarnelCourse> &all = m_courses.courses();
    // Loading counts only while there is nothing to show, so a reload keeps the present cards on
    // screen. With 12 courses and no match the state is NoResults, and with no courses and no load
    // running it is Unavailable, whatever the search says.
    if (m_courses.isLoading() && all.isEmpty())
        m_state = ContentState::Loading;
    else if (all.isEmpty())
        m_state = ContentState::Unavailable;
    else if (m_filtered.isEmpty())
        m_state = ContentState::NoResults;
    else
        m_state = ContentState::Results;
    m_loading->setVisible(m_state == ContentState::Loading);
    m_unavailable->setVisible(m_state == ContentState::Unavailable);
    m_noResults->setVisible(m_state == ContentState::NoResults);
    if (m_state == ContentState::NoResults)
        ui::setSearchNoResultsText(m_noResults, m_searchText);
    m_grid->setVisible(m_state == ContentState::Results);
    m_gridFrame->setVisible(m_state == ContentState::Results);

    m_countTitle->setText(coursesCountTitle(all.size(), m_filtered.size()));
    // The identifier depends on the full list and not on the matches, so a search without hits
    // keeps "courses-count".
    m_countTitle->setObjectName(
        all.isEmpty() ? QStringLiteral("courses-count-loading") : QStringLiteral("courses-count"));
    updateNotice();
}

void CoursesView::openCourse(const catalogue::VarnelCourse &course)
{
    // The page is created only when there is a stack to take it. Outside of one a click does
    // nothing.
    if (ui::NavigationStack *stack = ui::NavigationStack::of(this))
        stack->push(new CourseDetailView(course, m_catalog, m_authentication, m_navigator));
}

void CoursesView::reload()
{
    // Not tied to the screen.
    core::startDetached(m_courses.load(catalogue::Force::Yes, core::DetachedTasks::instance().quitToken()));
}

// Static and given its arguments by value, because the coroutine can go on after the view is
// destroyed. The view has to be alive at the call: self is used without a test up to the first
// co_await, which a QCoro task reaches before control returns to showEvent.
QCoro::Task<> CoursesView::appear(QPointer<CoursesView> self, core::CancelToken cancel)
{
    // The stores outlive the screen, the screen may not outlive this task.
    catalogue::CourseStore *courses = &self->m_courses;
    account::AuthenticationStore *authentication = &self->m_authentication;
    co_await courses->load(catalogue::Force::No, cancel);
    // The view may have been destroyed during the wait, and then the session is not restored from
    // here.
    if (!self || cancel.isCancelled())
        co_return;
    // Takes no token, so once begun it is not stopped by the screen's end.
    co_await authentication->restoreSession();
}

void CoursesView::showEvent(QShowEvent *event)
{
    ui::RoundedSurface::showEvent(event);
    ui::NavigationStack *stack = ui::NavigationStack::of(this);
    // The bar with the way back appears only when the view was pushed onto a stack. As the root
    // page, or outside a stack, there is nothing to go back to.
    m_bar->setVisible(stack && stack->root() != this);
    applyLayout();
    // Only shows caused by the program start a load. Restoring a minimised window sends a
    // spontaneous event and is left out.
    if (!event->spontaneous())
        core::startDetached(appear(QPointer<CoursesView>(this), m_lifetime));
}

void CoursesView::resizeEvent(QResizeEvent *event)
{
    ui::RoundedSurface::resizeEvent(event);
    applyLayout();
}

} // namespace screens
