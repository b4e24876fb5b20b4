// The Explore, Courses and Course detail screens through their widgets (found by objectName),
// with real stores over the demo platform's catalogue.

#include "BrowsingFixture.h"
#include "account/AccountEnrolments.h"
#include "screens/BrowsingTexts.h"
#include "screens/CertificateCard.h"
#include "screens/ChapterRow.h"
#include "screens/CourseCard.h"
#include "screens/CourseDetailView.h"
#include "screens/CourseProgressCard.h"
#include "screens/CoursesView.h"
#include "screens/DiscoverView.h"
#include "screens/NoResultsPanel.h"
#include "screens/QuizAvailableCard.h"
#include "screens/SearchDebouncer.h"
#include "ui/AppLinks.h"
#include "ui/ExternalUrlOpener.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/ContentUnavailableView.h"
#include "ui/views/InlineNotice.h"
#include "ui/views/LernitCard.h"
#include "ui/views/ScreenScrollArea.h"
#include "ui/views/SearchField.h"
#include "ui/views/VirtualCardGrid.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>

using namespace browsingtest;
using namespace screens;

namespace {

// Searches the whole tree below root and gives nullptr when no widget has both this object name
// and type T. Asking for QWidget accepts a widget of whatever class under that name, and root
// itself is not considered.
template <class T> T *find(QWidget *root, const QString &name)
{
    return root->findChild<T *>(name);
}

// A missing widget counts as not visible, so a false result covers both "not created" and "created
// but hidden". QWidget::isVisible also needs the ancestors to be shown, so a true result can come
// only from a view that is on screen.
bool visibleIn(QWidget *widget)
{
    return widget && widget->isVisible();
}

// Each test has to call startPlatform() or makeStores() before openExplore(), because the view is
// built from references to the stores behind those pointers.
class ExploreTest : public BrowsingFixture
{
protected:
    // The view goes straight into the test window at the given size, which decides between the
    // wide and narrow layouts. Tests use the returned pointer without deleting it.
    DiscoverView *openExplore(QSize size = {1200, 900})
    {
        auto *view = new DiscoverView(*catalog, *courses, *offline, *session.store, covers, navigator);
        inWindow(view, size);
        return view;
    }

    void waitForCatalogue()
    {
        // Lernits can be present while a load or refresh is still running, so all three conditions
        // are needed before a test may compare exact counts. The helper returns void because
        // ASSERT_TRUE needs that.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !catalog->lernits().isEmpty() && !catalog->isLoading() && !catalog->isRefreshing(); }, 20000));
        // The condition above looks at the store alone; settling afterwards gives the view its
        // turn to follow before its widgets are examined.
        settle();
    }
};

} // namespace

TEST_F(ExploreTest, ShowsTheCatalogueAsAVirtualGridAndOpensALernit)
{
    startPlatform({}, demo::DemoCatalogueSettings {}); // the whole demo catalogue
    DiscoverView *view = openExplore();
    waitForCatalogue();

    EXPECT_EQ(view->contentState(), DiscoverView::ContentState::Results);
    auto *count = find<ui::ClampedText>(view, QStringLiteral("catalog-count"));
    ASSERT_TRUE(count);
    EXPECT_EQ(count->text(), QStringLiteral("640 Lernits"));
    EXPECT_EQ(count->accessibleName(), QStringLiteral("640 Lernits shown"));
    // A fresh catalogue: "Last refreshed …".
    EXPECT_TRUE(view->statusLine().value_or(QString()).startsWith(QStringLiteral("Last refreshed ")));

    ui::VirtualCardGrid *grid = view->grid();
    // count() is the length of the list, while materializedCount() is the number of card widgets
    // that exist. 640 items against fewer than 60 widgets is what makes the grid virtual.
    EXPECT_EQ(grid->count(), 640);
    EXPECT_GT(grid->materializedCount(), 0);
    EXPECT_LT(grid->materializedCount(), 60); // only the cards in view and a margin exist
    // The first card is the store's first Lernit, and choosing it pushes its page.
    const qint64 firstID = catalog->lernits().first().id();
    // Card names are built from the Lernit's id, so the lookup finds a given Lernit wherever it
    // sits in the list. It can succeed only while that card is materialized.
    auto *card = find<ui::LernitCard>(view, QStringLiteral("lernit-card-") + QString::number(firstID));
    ASSERT_TRUE(card);
    card->click();
    // The navigator records each request as well as pushing a page, so the test can check both
    // what was asked for and the window's depth.
    ASSERT_EQ(navigator.requests.size(), 1);
    EXPECT_EQ(navigator.requests[0].lernit.id(), firstID);
    EXPECT_EQ(navigator.requests[0].backButtonLabel, QStringLiteral("Back to Lernits"));
    // Opened from Explore, the Lernit has no Course behind it. The chapter test further down
    // checks the opposite case.
    EXPECT_FALSE(navigator.requests[0].course.has_value());
    // The root view counts as depth 1, so 2 means that one page was pushed. Popping it brings the
    // grid back on top before the scrolling part.
    EXPECT_EQ(window->depth(), 2);
    window->pop();
    settle();

    // Scrolling to the end makes the last cards and drops the first ones.
    QScrollBar *bar = view->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    settle();
    // The last id comes from the store, not from the grid, so the check also shows that the grid's
    // final item is the store's final Lernit.
    const qint64 lastID = catalog->lernits().last().id();
    auto *last = find<ui::LernitCard>(view, QStringLiteral("lernit-card-") + QString::number(lastID));
    EXPECT_TRUE(last);
    // Runs the event loop for a little longer before checking that the cards at the top are gone.
    QTest::qWait(10);
    settle();
    // cardAt() gives null for an item that has no widget at the moment, which is now the case for
    // the first one.
    EXPECT_FALSE(grid->cardAt(0));
    EXPECT_LT(grid->materializedCount(), 60);
    // The cards that left the view were refilled on the way down, and a refilled card opens the
    // Lernit it shows.
    EXPECT_LT(grid->builtCount(), 120);
    // The lookup above used EXPECT so that the grid's counts would still be reported if the card
    // were missing. From here the pointer is dereferenced, so the test has to stop on null.
    ASSERT_TRUE(last);
    last->click();
    ASSERT_EQ(navigator.requests.size(), 2);
    EXPECT_EQ(navigator.requests[1].lernit.id(), lastID);
}

// At the detail column's width in a window at its 960-point minimum the grid holds one column:
// it starts at the heading's leading edge, and each card keeps its own height at the top of its
// cell rather than stretching to the tallest card the list can hold.
TEST_F(ExploreTest, OneColumnLinesUpWithTheHeadingAndCardsKeepTheirHeight)
{
    startPlatform({}, demo::DemoCatalogueSettings {});
    DiscoverView *view = openExplore({720, 900});
    waitForCatalogue();
    // Heights and positions are compared to the exact pixel below, so the layout gets extra rounds
    // to come to rest.
    settle(10);
    ui::VirtualCardGrid *grid = view->grid();
    // The checks below compare every card's left edge with one value, which makes sense only with
    // a single column, so another count ends the test here.
    ASSERT_EQ(grid->columnCount(grid->width()), 1);
    auto *heading = find<QWidget>(view, QStringLiteral("catalog-count"));
    ASSERT_TRUE(heading);
    // The heading and the cards have different parents, so their own x() values can't be compared.
    // Mapping both to the view puts them in one coordinate system.
    const int leading = heading->mapTo(view, QPoint(0, 0)).x();
    ASSERT_GT(grid->materializedCount(), 1);
    int shorter = 0;
    // The list has not been scrolled, so the materialized cards are the first ones and their
    // indexes run from 0 without a gap.
    for (qsizetype i = 0; i < grid->materializedCount(); ++i) {
        QWidget *cell = grid->cardAt(i);
        ASSERT_TRUE(cell) << i;
        // cardAt() returns the grid's cell, and the Lernit card is a child inside it. The test
        // needs both, because the cell may be taller than the card.
        auto *card = cell->findChild<ui::LernitCard *>();
        ASSERT_TRUE(card) << i;
        EXPECT_EQ(card->mapTo(view, QPoint(0, 0)).x(), leading) << i;
        EXPECT_EQ(card->mapTo(cell, QPoint(0, 0)).y(), 0) << i;
        // The card must have exactly the height it asks for at its width; a card stretched to fill
        // the cell would be taller.
        EXPECT_EQ(card->height(), card->heightForWidth(card->width())) << i;
        // Counts cards that leave room in their cell. Without at least one, the height check above
        // would not tell a card that keeps its height from one that is stretched.
        shorter += card->height() < cell->height() ? 1 : 0;
    }
    // The rows leave room for a two-line title; one-line titles are shorter than their cell.
    EXPECT_GT(shorter, 0);
}

TEST_F(ExploreTest, SearchSettlesAfterThePauseAndClearingIsImmediate)
{
    startPlatform({}, demo::DemoCatalogueSettings {}); // the whole demo catalogue
    DiscoverView *view = openExplore();
    waitForCatalogue();
    auto *field = find<QLineEdit>(view, QStringLiteral("catalog-search-field"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Search all Lernits"));
    EXPECT_EQ(field->accessibleName(), QStringLiteral("Search Lernits"));
    EXPECT_FALSE(visibleIn(find<QWidget>(view, QStringLiteral("search-clear-button"))));

    // A word typed letter by letter changes the grid once, after the pause.
    const QString title = catalog->lernits().at(5).displayTitle();
    // Takes the first word of the sixth Lernit's title, so at least that Lernit must match. Upper
    // case shows that the search ignores case.
    const QString word = title.section(QLatin1Char(' '), 0, 0).toUpper();
    // The spy is attached before the first key press, so a signal sent for a single letter would
    // be counted too.
    QSignalSpy settled(&view->search(), &SearchDebouncer::queryChanged);
    // The two leading spaces must not take part in the match; the status line below is expected to
    // quote the bare word.
    QTest::keyClicks(field, QStringLiteral("  ") + word);
    // Read straight after typing, before the pause has run out, so the grid must still hold the
    // full list.
    EXPECT_EQ(view->filteredCount(), 640);
    // The clear button follows the text in the field, not the settled query, so it is already
    // there during the pause.
    EXPECT_TRUE(visibleIn(find<QWidget>(view, QStringLiteral("search-clear-button"))));
    // 2000 ms is the upper limit, not the pause itself; the wait ends as soon as the first signal
    // arrives.
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled.count() > 0; }, 2000));
    settle();
    // Checked after settling, so that a second signal following closely on the first would make
    // the test fail.
    EXPECT_EQ(settled.count(), 1);
    const QList<catalogue::Lernit> shown = view->filteredLernits();
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_LT(shown.size(), 640);
    // Store order kept.
    qsizetype last = -1;
    // Each position in the store must be greater than the one before: 5, 17, 40 passes, while 5,
    // 40, 17 fails at 17. Starting at -1 admits index 0 and rejects a Lernit the store doesn't
    // hold, for which indexOf gives -1.
    for (const catalogue::Lernit &l : shown) {
        const qsizetype at = catalog->lernits().indexOf(l);
        EXPECT_GT(at, last);
        last = at;
    }
    EXPECT_EQ(
        find<ui::ClampedText>(view, QStringLiteral("catalog-count"))->text(), exploreCountTitle(640, shown.size()));
    EXPECT_EQ(view->statusLine(), QStringLiteral("of 640 matching “%1”").arg(word));

    // No match: the panel quotes the search trimmed; "Clear search" brings everything back at once.
    field->clear();
    QTest::keyClicks(field, QStringLiteral(" Zzqx "));
    // Waits on the view's state instead of the signal count, because the spy already holds the
    // signals of the earlier search.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->contentState() == DiscoverView::ContentState::NoResults; }, 2000));
    auto *panel = find<NoResultsPanel>(view, QStringLiteral("catalog-no-results"));
    ASSERT_TRUE(visibleIn(panel));
    EXPECT_EQ(panel->title(), QStringLiteral("No Lernits match “Zzqx”"));
    // Nothing is waited for between this click and the checks, so they pass only if clearing skips
    // the pause that typing goes through.
    panel->clearButton()->click();
    EXPECT_EQ(view->contentState(), DiscoverView::ContentState::Results);
    EXPECT_EQ(view->filteredCount(), 640);
    EXPECT_TRUE(field->text().isEmpty());

    // Only spaces: everything at once, the clear button stays, the magnifier stays inactive.
    QTest::keyClicks(field, QStringLiteral("   "));
    // A query of nothing but spaces filters like an empty one, and this is read without waiting.
    // The clear button goes by the raw text instead, which is why it stays.
    EXPECT_EQ(view->filteredCount(), 640);
    EXPECT_TRUE(visibleIn(find<QWidget>(view, QStringLiteral("search-clear-button"))));
    EXPECT_FALSE(view->searchField()->isActive());
    // Escape clears too.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(field->text().isEmpty());
}

TEST_F(ExploreTest, AFailedFirstLoadShowsTheNoticeAndTryAgainRecovers)
{
    demo::DemoFaults faults;
    // Page 1 answers with status 503. With the failure count of 2, the first request and its one
    // retry use up both failures, so the load started later by Try Again gets a normal answer.
    faults.failingPages.insert(1, 503);
    faults.failCount = 2; // the client retries a failed page once
    startPlatform(faults);
    DiscoverView *view = openExplore();
    // The notice is part of the condition because its message is read below through the optional,
    // which must hold a value by then.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return view->contentState() == DiscoverView::ContentState::Unavailable && catalog->notice().has_value()
                && !catalog->isLoading();
        },
        20000));
    settle();
    auto *unavailable = find<ui::ContentUnavailableView>(view, QStringLiteral("catalog-unavailable"));
    ASSERT_TRUE(visibleIn(unavailable));
    EXPECT_EQ(unavailable->title(), QStringLiteral("Couldn’t load Lernits"));
    // With no Lernits to show, the notice's message appears as the panel's description, and the
    // separate notice stays away.
    EXPECT_EQ(unavailable->description(), catalog->notice()->message);
    EXPECT_FALSE(visibleIn(find<ui::InlineNotice>(view, QStringLiteral("catalog-notice")))); // not with no Lernits
    // While there is no count to show, the heading is a different widget with its own object name
    // and carries the plain word without a number.
    EXPECT_EQ(find<ui::ClampedText>(view, QStringLiteral("catalog-count-loading"))->text(), QStringLiteral("Lernits"));
    EXPECT_EQ(view->statusLine(), QStringLiteral("Browse the Varnel catalogue"));

    auto *retry = find<QPushButton>(view, QStringLiteral("catalog-retry-button"));
    ASSERT_TRUE(visibleIn(retry));
    EXPECT_EQ(retry->text(), QStringLiteral("Try Again"));
    retry->click();
    // This helper waits for a list that isn't empty, so reaching Results afterwards means that the
    // retry really brought Lernits.
    waitForCatalogue();
    EXPECT_EQ(view->contentState(), DiscoverView::ContentState::Results);
}

TEST_F(ExploreTest, WithNoPlatformTheDefaultSentenceAndWhileLoadingThePlaceholders)
{
    makeStores(); // no routes: every page is a 404
    DiscoverView *view = openExplore();
    // A store that is not loading may also be one that has not begun, so the view's state is part
    // of the condition as well.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !catalog->isLoading() && view->contentState() == DiscoverView::ContentState::Unavailable; },
        20000));
    auto *unavailable = find<ui::ContentUnavailableView>(view, QStringLiteral("catalog-unavailable"));
    EXPECT_TRUE(visibleIn(unavailable));
    // Just checks that there is some sentence; the exact wording is left open here.
    EXPECT_FALSE(unavailable->description().isEmpty());
}

TEST_F(ExploreTest, PlaceholdersWhileTheFirstLoadRuns)
{
    demo::DemoFaults faults;
    // Holds each page back for 1.5 seconds, so that the loading state lasts long enough to be
    // examined. Without the delay the page could arrive before the checks below.
    faults.pageDelay = std::chrono::milliseconds(1500);
    startPlatform(faults);
    DiscoverView *view = openExplore();
    // The test waits for the load to begin and then has to finish its checks within the delay, so
    // slow steps must not be added after this line.
    ASSERT_TRUE(QTest::qWaitFor([&] { return catalog->isLoading(); }, 5000));
    settle();
    EXPECT_EQ(view->contentState(), DiscoverView::ContentState::Loading);
    EXPECT_TRUE(visibleIn(find<QWidget>(view, QStringLiteral("loading-cards"))));
    EXPECT_EQ(find<ui::ClampedText>(view, QStringLiteral("catalog-count-loading"))->text(), QStringLiteral("Lernits"));
    EXPECT_EQ(view->statusLine(), QStringLiteral("Loading catalogue…"));
}

TEST_F(ExploreTest, AccountButtonFollowsThePhaseAndTheCoursesLinkPushesTheList)
{
    startPlatform();
    DiscoverView *view = openExplore();
    auto *account = find<QAbstractButton>(view, QStringLiteral("varnel-account-button"));
    ASSERT_TRUE(account);
    EXPECT_EQ(account->accessibleName(), QStringLiteral("Sign in to Varnel"));

    auto *link = find<QAbstractButton>(view, QStringLiteral("explore-courses-link"));
    ASSERT_TRUE(link);
    link->click();
    settle();
    ASSERT_EQ(window->depth(), 2);
    // The cast gives null if the page on top is of another class. This local variable hides the
    // fixture's store of the same name, which is why the store is written with this-> further
    // down.
    auto *courses = qobject_cast<CoursesView *>(window->top());
    ASSERT_TRUE(courses);
    // The list was pushed on top of Explore, so it has a way back. As the root of a window it has
    // none, which the Courses test checks.
    EXPECT_TRUE(visibleIn(find<QWidget>(courses, QStringLiteral("courses-back-button"))));

    // A second session is needed because the first view's session is signed out. The new view
    // shares the other stores and differs in the session alone.
    apptest::SessionFixture signedIn(apptest::Session::SignedIn);
    auto *other = new DiscoverView(*catalog, *this->courses, *offline, *signedIn.store, covers, navigator);
    // This view is not put into the window, so the test owns it. The holder is declared after the
    // signed-in session and therefore destroyed before it, while the store the view refers to
    // still exists.
    std::unique_ptr<QWidget> holder(other);
    EXPECT_EQ(find<QAbstractButton>(other, QStringLiteral("varnel-account-button"))->accessibleName(),
        QStringLiteral("Varnel account"));
}

TEST_F(ExploreTest, WideAndNarrowLayouts)
{
    startPlatform();
    DiscoverView *view = openExplore({1200, 800});
    EXPECT_TRUE(view->usesWideLayout());
    EXPECT_EQ(view->grid()->spacing(), 20);
    // The same view is resized, not built anew, so this also checks that the layout changes while
    // the view is open.
    window->resize(600, 800);
    settle();
    EXPECT_FALSE(view->usesWideLayout());
    EXPECT_EQ(view->grid()->spacing(), 12);
    // Columns stay between 320 and 460 wide; the content is at most 1180 wide.
    for (const int width : {340, 700, 1000, 1180}) {
        const int columns = view->grid()->columnCount(width);
        // The window is narrow here, so the spacing is 12. At a width of 700, two columns fit with
        // (700 - 12) / 2 = 344 each, whereas three would get 225, under the minimum of 320.
        const int column = view->grid()->columnWidth(width);
        EXPECT_GE(column, std::min(320, width)) << width;
        EXPECT_LE(column, 460) << width;
        EXPECT_LE(columns * column + (columns - 1) * view->grid()->spacing(), std::max(width, 320)) << width;
    }
    // Far wider than the limit, so the content column must stop at 1180 and leave the rest of the
    // window empty.
    window->resize(2400, 900);
    settle();
    EXPECT_LE(view->scrollArea()->columnWidget()->width(), 1180);
}

namespace {

// Adds nothing to the fixture; the class gives these tests a suite name of their own.
class CoursesTest : public BrowsingFixture
{
};

} // namespace

TEST_F(CoursesTest, ListsCoursesFiltersAtOnceAndOpensACourse)
{
    startPlatform();
    auto *view = new CoursesView(*courses, *catalog, *session.store, covers, navigator);
    inWindow(view, {1200, 900});
    // Both conditions count: the list may already hold courses while loading goes on, and the
    // number taken below must be the final one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !courses->courses().isEmpty() && !courses->isLoading(); }, 20000));
    settle();
    EXPECT_EQ(view->contentState(), CoursesView::ContentState::Results);
    const qsizetype all = courses->courses().size();
    EXPECT_EQ(
        find<ui::ClampedText>(view, QStringLiteral("courses-count"))->text(), QStringLiteral("%1 Courses").arg(all));
    EXPECT_FALSE(visibleIn(find<QWidget>(view, QStringLiteral("courses-back-button")))); // the root has no back link

    // Copied, because the test goes on comparing with this Course after the list has been filtered
    // and shown again.
    const catalogue::VarnelCourse first = courses->courses().first();
    auto *card = find<CourseCard>(view, QStringLiteral("course-card-") + QString::number(first.id()));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->badge(), StandingBadge::None); // signed out: no badges
    EXPECT_GE(card->height(), CourseCard::minimumCardHeight);

    auto *field = find<QLineEdit>(view, QStringLiteral("courses-search-field"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Search courses"));
    // Upper case and outer spaces must not matter: the Course's own title typed this way still has
    // to find it.
    QTest::keyClicks(field, QStringLiteral("  ") + first.displayTitle().toUpper() + QStringLiteral(" "));
    // Immediate: no pause.
    EXPECT_GE(view->filteredCourses().size(), 1);
    // The first Course in the store matches its own title, so with store order kept no other match
    // can come before it.
    EXPECT_EQ(view->filteredCourses().first().id(), first.id());

    field->clear();
    QTest::keyClicks(field, QStringLiteral("zzqx "));
    EXPECT_EQ(view->contentState(), CoursesView::ContentState::NoResults);
    EXPECT_EQ(find<ui::ClampedText>(view, QStringLiteral("courses-count"))->text(), QStringLiteral("0 Courses"));
    auto *none = find<ui::ContentUnavailableView>(view, QStringLiteral("courses-no-results"));
    EXPECT_EQ(none->title(), QStringLiteral("No Results for “zzqx ”")); // as typed, untrimmed
    find<QAbstractButton>(view, QStringLiteral("search-clear-button"))->click();
    EXPECT_EQ(view->filteredCourses().size(), all);
    // The no-results view has its own way back, as Explore's does.
    QTest::keyClicks(field, QStringLiteral("zzqx"));
    // Filters to nothing a second time, since the first search was cleared through the field's
    // button and this one is to be cleared through the panel's.
    ASSERT_EQ(view->contentState(), CoursesView::ContentState::NoResults);
    auto *clear = find<QAbstractButton>(view, QStringLiteral("courses-no-results-clear-button"));
    ASSERT_TRUE(clear);
    EXPECT_EQ(clear->text(), QStringLiteral("Clear search"));
    EXPECT_TRUE(visibleIn(clear));
    clear->click();
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(view->filteredCourses().size(), all);
    EXPECT_NE(view->contentState(), CoursesView::ContentState::NoResults);

    settle();
    // Looked up again because the list was filtered to nothing in between and the card from before
    // may have been destroyed; the old pointer must not be used.
    card = find<CourseCard>(view, QStringLiteral("course-card-") + QString::number(first.id()));
    ASSERT_TRUE(card);
    card->click();
    settle();
    ASSERT_EQ(window->depth(), 2);
    auto *detail = qobject_cast<CourseDetailView *>(window->top());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->course().id(), first.id());
}

TEST_F(CoursesTest, NoCoursesShowsCouldNotLoadUnderTheNotice)
{
    // Without a platform behind the stores the Courses can't be loaded, which leads to the notice
    // waited for below.
    makeStores();
    auto *view = new CoursesView(*courses, *catalog, *session.store, covers, navigator);
    inWindow(view, {900, 700});
    ASSERT_TRUE(QTest::qWaitFor([&] { return courses->notice().has_value() && !courses->isLoading(); }, 20000));
    settle();
    EXPECT_EQ(view->contentState(), CoursesView::ContentState::Unavailable);
    EXPECT_EQ(find<ui::ContentUnavailableView>(view, QStringLiteral("courses-unavailable"))->title(),
        QStringLiteral("Couldn’t load Courses"));
    // Here the notice is shown together with the panel, unlike on Explore, which leaves the notice
    // out when it has no Lernits.
    EXPECT_TRUE(visibleIn(find<ui::InlineNotice>(view, QStringLiteral("courses-notice"))));
    EXPECT_EQ(find<ui::ClampedText>(view, QStringLiteral("courses-count-loading"))->text(), QStringLiteral("Courses"));
}

TEST(CourseCardCount, LernitCountIsTheLargerOfStatedAndChapters)
{
    catalogue::VarnelCourse::Fields fields;
    fields.id = 1;
    // Three chapters are stated but five are linked, so the larger number, 5, is expected. The
    // fields are changed and reused below, and each check builds a new Course from them.
    fields.chapterCount = 3;
    for (int i = 0; i < 5; ++i)
        fields.linkedLernits.append(catalogue::LinkedLernit {100 + i});
    EXPECT_EQ(CourseCard::lernitCount(catalogue::VarnelCourse(fields)), 5);
    // With no stated count the linked chapters decide, first one and then none. An absent count
    // together with an empty list gives 0.
    fields.chapterCount.reset();
    fields.linkedLernits = {catalogue::LinkedLernit {7}};
    EXPECT_EQ(CourseCard::lernitCount(catalogue::VarnelCourse(fields)), 1);
    fields.linkedLernits.clear();
    EXPECT_EQ(CourseCard::lernitCount(catalogue::VarnelCourse(fields)), 0);
}

namespace {

class CourseDetailTest : public BrowsingFixture
{
protected:
    // Builds a Course that belongs to no store, so a test can choose the description and chapters
    // freely and knows the id, 77, in advance.
    catalogue::VarnelCourse course(const QString &description, QList<catalogue::LinkedLernit> chapters = {})
    {
        catalogue::VarnelCourse::Fields fields;
        fields.id = 77;
        // The markup is deliberate: the chapter test expects the title to reach the navigator as
        // plain "Numerical methods".
        fields.title = QStringLiteral("Numerical <i>methods</i>");
        fields.description = description;
        fields.linkedLernits = std::move(chapters);
        fields.canonicalURL = QUrl(QStringLiteral("https://varnel.example/course/77"));
        return catalogue::VarnelCourse(fields);
    }
};

} // namespace

TEST_F(CourseDetailTest, DescriptionToggleFrom421Characters)
{
    makeStores();
    // Tests both sides of the limit: 420 must have no toggle and 421 must have one.
    for (const int length : {420, 421}) {
        // Graphemes, not UTF-16 units: "é" as e + combining accent counts once.
        QString text;
        // At 420 this gives 378 letters of two UTF-16 units each and 42 spaces, 798 units in all.
        // Code that compared size() with the limit would therefore show the toggle too early.
        for (int i = 0; i < length; ++i)
            text += (i % 10 == 9) ? QStringLiteral(" ") : QStringLiteral("e\u0301");
        auto *view = new CourseDetailView(course(text), *catalog, *session.store, navigator);
        // The view stays outside a window, so the holder frees it at the end of each round, also
        // when the round ends with continue.
        std::unique_ptr<QWidget> holder(view);
        auto *toggle = find<QAbstractButton>(view, QStringLiteral("course-description-toggle"));
        auto *description = find<ui::ClampedText>(view, QStringLiteral("course-description"));
        ASSERT_TRUE(description);
        // The limit of seven lines applies at both lengths and does not depend on whether there is
        // a toggle.
        EXPECT_EQ(description->maximumLines(), 7);
        if (length == 420) {
            // The pointer itself is tested: at 420 the toggle must not exist at all, and a hidden
            // one would fail here.
            EXPECT_FALSE(toggle) << "no toggle at 420";
            continue;
        }
        ASSERT_TRUE(toggle);
        EXPECT_EQ(toggle->text(), QStringLiteral("Read full description"));
        toggle->click();
        EXPECT_TRUE(view->showsFullDescription());
        // Zero lines means no limit, so the whole description is shown.
        EXPECT_EQ(description->maximumLines(), 0);
        EXPECT_EQ(toggle->text(), QStringLiteral("Show less"));
    }
}

TEST_F(CourseDetailTest, ChaptersInOrderOpenCatalogueOrBuiltLernits)
{
    startPlatform();
    // The catalogue has to be loaded before a Lernit can be picked from it, and before the page
    // looks for the chapter's id there.
    test::await(catalog->refresh(catalogue::Force::No));
    const catalogue::Lernit inCatalogue = catalog->lernits().at(3);
    // Has the id of a Lernit in the catalogue but a title of its own, so the test can tell which
    // of the two is opened.
    catalogue::LinkedLernit known {inCatalogue.id()};
    known.title = QStringLiteral("Known chapter");
    known.position = 1;
    known.durationMinutes = 0;
    known.componentCount = 1;
    // An id the catalogue does not hold, so the page has to build the Lernit from the chapter's
    // own fields.
    catalogue::LinkedLernit unknown {999999};
    unknown.title = QStringLiteral("<b>Lost</b> chapter");
    unknown.position = 2;
    unknown.durationMinutes = 12;
    unknown.componentCount = 0;
    unknown.webURL = QUrl(QStringLiteral("https://varnel.example/lernit/999999"));
    auto *view = new CourseDetailView(course({}, {known, unknown}), *catalog, *session.store, navigator);
    inWindow(view, {900, 800});
    settle();

    const QList<ChapterRow *> rows = view->chapterRows();
    ASSERT_EQ(rows.size(), 2);
    // A duration of 0 minutes is left out, and a single component takes the singular. The second
    // row shows that 0 components, in contrast, is still stated.
    EXPECT_EQ(rows[0]->facts(), QStringList {QStringLiteral("1 component")});
    EXPECT_EQ(rows[1]->facts(), (QStringList {QStringLiteral("12 min"), QStringLiteral("0 components")}));
    EXPECT_EQ(view->status().kind, CourseStatus::Kind::Nothing); // signed out
    EXPECT_FALSE(find<QWidget>(view, QStringLiteral("course-certificate")));

    rows[0]->click();
    settle();
    ASSERT_EQ(navigator.requests.size(), 1);
    // The whole Lernit from the catalogue is expected, not one made from the chapter, whose title
    // was "Known chapter".
    EXPECT_EQ(navigator.requests[0].lernit, inCatalogue);
    EXPECT_EQ(navigator.requests[0].backButtonLabel, QStringLiteral("Back to Course"));
    // From a Course page the request also says which Course it came from, with its id and its
    // title free of markup.
    ASSERT_TRUE(navigator.requests[0].course);
    EXPECT_EQ(navigator.requests[0].course->id, 77);
    EXPECT_EQ(navigator.requests[0].course->title, QStringLiteral("Numerical methods"));
    // Goes back to the Course page, which stayed beneath the pushed one, so the row pointers taken
    // earlier can still be used.
    window->pop();
    settle();
    rows[1]->click();
    ASSERT_EQ(navigator.requests.size(), 2);
    const catalogue::Lernit built = navigator.requests[1].lernit;
    EXPECT_EQ(built.id(), 999999);
    EXPECT_EQ(built.displayTitle(), QStringLiteral("Lost chapter"));
    // The chapter was given no description, so the built Lernit's is empty and not filled with
    // other text.
    EXPECT_TRUE(built.displayDescription().isEmpty());
    EXPECT_EQ(built.webURL(), unknown.webURL);
}

TEST_F(CourseDetailTest, QuizLinksOpenOnlyWebAddressesAndShareNeedsAnAddress)
{
    makeStores();
    QList<QUrl> openedUrls;
    // Replaces the opener with one that records addresses, so no browser starts. The previous
    // opener is kept because this one refers to a local list and must be put back before the test
    // ends.
    const ui::ExternalUrlOpener previous = ui::setExternalUrlOpener([&](const QUrl &url) { openedUrls << url; });
    auto *view = new CourseDetailView(course({}), *catalog, *session.store, navigator);
    std::unique_ptr<QWidget> holder(view);
    // The view is not in the test window, so it has to be shown for the visibility check further
    // down to succeed.
    holder->show();
    const QUrl quiz(QStringLiteral("https://varnel.example/quiz/1"));
    EXPECT_TRUE(view->openWebPage(quiz));
    EXPECT_TRUE(view->openWebPage(quiz)); // twice in a row opens twice
    // Neither a file nor a script address may reach the opener: the call returns false, and the
    // recorded list must still hold just the two web addresses.
    EXPECT_FALSE(view->openWebPage(QUrl(QStringLiteral("file:///etc/passwd"))));
    EXPECT_FALSE(view->openWebPage(QUrl(QStringLiteral("javascript:alert(1)"))));
    EXPECT_EQ(openedUrls, (QList<QUrl> {quiz, quiz}));
    auto *refused = find<ui::ClampedText>(view, QStringLiteral("course-link-refused"));
    ASSERT_TRUE(visibleIn(refused));
    // After two refusals in a row, the message names the later one.
    EXPECT_TRUE(refused->text().contains(QStringLiteral("javascript:alert(1)")));
    ui::setExternalUrlOpener(previous);

    EXPECT_TRUE(find<QWidget>(view, QStringLiteral("course-share-button")));
    EXPECT_EQ(
        find<QWidget>(view, QStringLiteral("course-share-button"))->accessibleName(), QStringLiteral("Share Course"));
}

TEST(BrowsingCards, CertificateCardShowsItsPartsInOrder)
{
    catalogue::LernitCertificate passed;
    passed.passed = true;
    passed.quizScore = 92;
    passed.obtainedAt = QDateTime(QDate(2025, 3, 3), QTime(10, 0));
    passed.hash = QStringLiteral("9f2c1e");
    bool called = false;
    // A quiz address and an action are both given, yet a passed Lernit must offer no button. The
    // flag set by the action is checked at the end of the test.
    CertificateCard lernitCard(passed, CertificateCard::Scope::lernit(), QUrl(QStringLiteral("https://q")),
        [&](const QUrl &) { called = true; });
    const QStringList texts = lernitCard.shownTexts();
    ASSERT_EQ(texts.size(), 6);
    EXPECT_EQ(texts[0], QStringLiteral("Lernit passed"));
    EXPECT_EQ(texts[1], QStringLiteral("92%"));
    EXPECT_TRUE(texts[2].startsWith(QStringLiteral("Certificate obtained ")));
    EXPECT_EQ(texts[3], QStringLiteral("Verification code"));
    EXPECT_EQ(texts[4], QStringLiteral("9f2c1e"));
    EXPECT_EQ(texts[5], QStringLiteral("This Lernit's own quiz. Recorded by Varnel, not by this device."));
    EXPECT_EQ(lernitCard.fill(), ui::NamedColor::VSuccessSoft);
    EXPECT_FALSE(lernitCard.findChild<QPushButton *>(QStringLiteral("open-quiz-button")));

    catalogue::LernitCertificate attempted;
    // The score is shown as it was stored, even below zero: -3 becomes "-3%" and is not raised to
    // 0.
    attempted.quizScore = -3;
    const QUrl quiz(QStringLiteral("https://varnel.example/quiz/9"));
    QUrl asked;
    // The scope takes the passed quizzes first and the total second, so 3 and 5 give "3 of 5" and
    // a progress bar.
    CertificateCard courseCard(
        attempted, CertificateCard::Scope::course(3, 5), quiz, [&](const QUrl &url) { asked = url; });
    EXPECT_EQ(courseCard.shownTexts().first(), QStringLiteral("Course in progress"));
    EXPECT_EQ(courseCard.shownTexts().at(1), QStringLiteral("-3%"));
    EXPECT_EQ(courseCard.shownTexts().at(2), QStringLiteral("3 of 5 chapter quizzes passed"));
    EXPECT_EQ(courseCard.fill(), ui::NamedColor::VSurface);
    auto *bar = courseCard.findChild<ui::LinearProgressBar *>(QStringLiteral("certificate-chapter-bar"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->tint(), ui::NamedColor::VAccentText);
    auto *button = courseCard.findChild<QPushButton *>(QStringLiteral("open-quiz-button"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), QStringLiteral("Open the next chapter quiz on Varnel"));
    // The card hands its own quiz address to the action, so the caller need not remember which
    // card was clicked.
    button->click();
    EXPECT_EQ(asked, quiz);

    // With a passed certificate the bar changes to the success colour. Both the address and the
    // action may be absent.
    CertificateCard complete(passed, CertificateCard::Scope::course(5, 5), std::nullopt, {});
    EXPECT_EQ(complete.findChild<ui::LinearProgressBar *>()->tint(), ui::NamedColor::VSuccess);
    // With zero chapters there is nothing to measure, so the bar is left out. The address is given
    // here, but the empty action alone is enough to leave out the button.
    CertificateCard noChapters(attempted, CertificateCard::Scope::course(0, 0), quiz, {});
    EXPECT_FALSE(noChapters.findChild<ui::LinearProgressBar *>());
    EXPECT_FALSE(noChapters.findChild<QPushButton *>()); // no action, no button
    EXPECT_FALSE(called);
}

TEST(BrowsingCards, ProgressAndQuizCards)
{
    QUrl asked;
    CourseProgressCard progress(
        5, 5, QUrl(QStringLiteral("https://varnel.example/q")), [&](const QUrl &u) { asked = u; });
    EXPECT_EQ(progress.objectName(), QStringLiteral("course-progress"));
    EXPECT_EQ(progress.accessibleName(), QStringLiteral("Course progress. 5 of 5 chapter quizzes passed."));
    EXPECT_EQ(progress.findChild<ui::LinearProgressBar *>()->tint(), ui::NamedColor::VAccentText); // also when complete
    auto *button = progress.findChild<QPushButton *>(QStringLiteral("open-quiz-button"));
    ASSERT_TRUE(button);
    button->click();
    EXPECT_EQ(asked, QUrl(QStringLiteral("https://varnel.example/q")));

    const QString host = QStringLiteral("varnel.example");
    // A count of 0 leads to wording without a number, so the card does not speak of "all 0 chapter
    // quizzes".
    EXPECT_TRUE(QuizAvailableCard::explanation(QuizAvailableCard::Level::course(0), host)
                    .startsWith(QStringLiteral("Pass every chapter's quiz on varnel.example")));
    EXPECT_TRUE(QuizAvailableCard::explanation(QuizAvailableCard::Level::course(4), host)
                    .startsWith(QStringLiteral(
                        "The Course certificate needs all 4 chapter quizzes passed on varnel.example.")));
    EXPECT_EQ(QuizAvailableCard::explanation(QuizAvailableCard::Level::lernit(), host),
        QStringLiteral(
            "Pass this Lernit's quiz on varnel.example to earn its certificate. The result appears here after "
            "your next refresh."));
    int opens = 0;
    // Unlike the progress card, the invitation's action takes no address; the caller decides what
    // to open.
    QuizAvailableCard invitation(QuizAvailableCard::Level::course(2), [&] { ++opens; });
    EXPECT_EQ(invitation.objectName(), QStringLiteral("quiz-available"));
    invitation.findChild<QPushButton *>(QStringLiteral("open-quiz-button"))->click();
    EXPECT_EQ(opens, 1);
}

namespace {

// A signed-in learner's standing with a Course of five chapters (ids 2001..2005) whose quizzes
// are https://varnel.example/quiz/<id>.
class StandingTest : public BrowsingFixture
{
protected:
    // The Course, its Lernits and the expected results all take their addresses from here, so they
    // can be compared exactly.
    static QUrl quiz(qint64 id) { return QUrl(QStringLiteral("https://varnel.example/quiz/%1").arg(id)); }

    static catalogue::VarnelCourse fiveChapterCourse()
    {
        catalogue::VarnelCourse::Fields fields;
        fields.id = 88;
        fields.title = QStringLiteral("Signals");
        // Ids, positions and quiz addresses are added in the same order, so the entry at an index
        // in one list belongs to the same chapter in the other.
        for (qint64 id = 2001; id <= 2005; ++id) {
            catalogue::LinkedLernit chapter {id};
            chapter.title = QStringLiteral("Chapter %1").arg(id);
            chapter.position = id;
            fields.linkedLernits.append(chapter);
            fields.quizURLs.append(quiz(id));
        }
        return catalogue::VarnelCourse(fields);
    }

    // Passed Lernit certificates for `passedIDs`, the Course enrolled with `courseCertificate`.
    static account::AccountEnrolments enrolments(
        QList<qint64> passedIDs, std::optional<catalogue::LernitCertificate> courseCertificate)
    {
        QList<catalogue::EnrolledLernit> lernits;
        // All five Lernits are enrolled whatever passedIDs holds; the list decides who gets a
        // certificate. With {2001, 2002}, the other three are enrolled without one.
        for (qint64 id = 2001; id <= 2005; ++id) {
            catalogue::Lernit::Fields fields;
            fields.id = id;
            fields.title = QStringLiteral("Chapter %1").arg(id);
            fields.quizURLs = {quiz(id)};
            // Left empty, it stands for a Lernit that is enrolled but has no certificate yet.
            std::optional<catalogue::LernitCertificate> certificate;
            if (passedIDs.contains(id)) {
                certificate = catalogue::LernitCertificate {};
                certificate->passed = true;
            }
            lernits.append(catalogue::EnrolledLernit {catalogue::Lernit(fields), certificate});
        }
        // Starts from empty data on each call, so the result is a learner's complete standing and
        // not an addition to an earlier one.
        account::AccountEnrolments data;
        data.applyLernitEnrolments(lernits);
        data.applyCourseEnrolments({catalogue::EnrolledCourse {fiveChapterCourse(), courseCertificate}});
        return data;
    }
};

} // namespace

TEST_F(StandingTest, CoursePageAndCardsFollowTheSessionStore)
{
    makeStores();
    QList<QUrl> openedUrls;
    const ui::ExternalUrlOpener previous = ui::setExternalUrlOpener([&](const QUrl &url) { openedUrls << url; });
    const catalogue::VarnelCourse course = fiveChapterCourse();
    auto *view = new CourseDetailView(course, *catalog, *session.store, navigator);
    inWindow(view, {900, 1000});
    // The card and the page share one session store, so each change of the enrolments must show in
    // both without either being rebuilt by the test.
    CourseCard card(*session.store, course, covers);
    EXPECT_EQ(view->status().kind, CourseStatus::Kind::Nothing);

    // Enrolled, nothing passed: the invitation with the number of the Course's quizzes.
    session.store->applyEnrolments(enrolments({}, std::nullopt));
    settle();
    EXPECT_EQ(view->status().kind, CourseStatus::Kind::QuizInvitation);
    // The card is looked up after each change, because every kind of status is shown by a
    // different card class.
    auto *invitation = find<QuizAvailableCard>(view, QStringLiteral("course-quiz"));
    ASSERT_TRUE(invitation);
    // The expected sentence is made with the platform's host name as the app reports it, so the
    // test does not depend on a fixed host.
    EXPECT_EQ(invitation->findChild<ui::ClampedText *>(QStringLiteral("quiz-available-explanation"))->text(),
        QuizAvailableCard::explanation(QuizAvailableCard::Level::course(5), ui::platformHostName()));
    EXPECT_EQ(card.badgeText(), QStringLiteral("Enrolled"));

    // Two chapters passed: the progress card, whose link is the first quiz not yet passed.
    session.store->applyEnrolments(enrolments({2001, 2002}, std::nullopt));
    settle();
    EXPECT_EQ(view->status().kind, CourseStatus::Kind::Progress);
    auto *progress = find<CourseProgressCard>(view, QStringLiteral("course-progress"));
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->accessibleName(), QStringLiteral("Course progress. 2 of 5 chapter quizzes passed."));
    progress->findChild<QPushButton *>(QStringLiteral("open-quiz-button"))->click();
    EXPECT_EQ(openedUrls, QList<QUrl> {quiz(2003)});
    EXPECT_EQ(view->chapterRows().at(0)->badge(), StandingBadge::Passed);
    // These chapters have no duration or component count, so "Passed" is the sole fact in the row.
    EXPECT_EQ(view->chapterRows().at(0)->facts(), QStringList {QStringLiteral("Passed")});
    // Index 2 is chapter 2003, the first without a certificate, so it is marked as enrolled and
    // not as passed.
    EXPECT_EQ(view->chapterRows().at(2)->badge(), StandingBadge::Enrolled);

    // A passed Course certificate: "Completed", and the certificate card without a quiz link.
    catalogue::LernitCertificate completed;
    completed.passed = true;
    completed.quizScore = 100;
    session.store->applyEnrolments(enrolments({2001, 2002, 2003, 2004, 2005}, completed));
    settle();
    EXPECT_EQ(view->status().kind, CourseStatus::Kind::Certificate);
    auto *certificate = find<CertificateCard>(view, QStringLiteral("course-certificate"));
    ASSERT_TRUE(certificate);
    EXPECT_EQ(certificate->shownTexts().first(), QStringLiteral("Course completed"));
    EXPECT_FALSE(certificate->findChild<QPushButton *>(QStringLiteral("open-quiz-button")));
    EXPECT_EQ(card.badgeText(), QStringLiteral("Completed"));
    // The recording opener refers to this test's local list, so the previous one has to be back in
    // place before that list is destroyed.
    ui::setExternalUrlOpener(previous);
}
