// The Home page and the enrolled-Lernits list through their widgets, with real stores: the demo
// platform's catalogue and featured picks over HTTPS, learning records, positions and downloads in
// files, and a session store signed out or signed in with enrolments.

#include "HomeFixture.h"
#include "screens/CompactLernitRow.h"
#include "screens/ContinueLearningCard.h"
#include "screens/CourseDetailView.h"
#include "screens/EnrolledLernitsView.h"
#include "screens/FeaturedCourseCard.h"
#include "screens/FeaturedLernitCard.h"
#include "ui/views/ClampedText.h"
#include "ui/views/ScreenScrollArea.h"
#include "ui/views/SearchField.h"

#include <QLineEdit>
#include <QPushButton>

using namespace hometest;
using namespace screens;

namespace {

// Shows the Home page or the enrolled list in the fixture's window, finds widgets by object name
// and compares their texts, counts and clicks with what the stores hold. A test seeds its state
// first (signIn, writeDownloads, positions, opened records) and then calls openHome or openList,
// because the view is built from the stores current at that moment. Lernits opened by a click are
// read from navigator.requests, other pages from the window's depth. find gives null when no child
// has both the name and the type, which the tests use to show that a block was not built.
template <class T> T *find(QWidget *root, const QString &name)
{
    return root->findChild<T *>(name);
}

// Collects widgets whose names share a prefix, such as rows named by Lernit ID, and leaves out
// hidden ones. The order is that of the widget tree, which need not be the order on screen.
template <class T> QList<T *> visibleWithPrefix(QWidget *root, const QString &prefix)
{
    QList<T *> found;
    for (T *widget : root->findChildren<T *>()) {
        // isVisibleTo asks only whether something between the widget and `root` is hidden, so a
        // row scrolled out of view still counts.
        if (widget->objectName().startsWith(prefix) && widget->isVisibleTo(root))
            found.append(widget);
    }
    return found;
}

// Makes a Lernit that need not be in the demo catalogue, for tests that must control the searched
// texts or resolve an ID without the catalogue.
catalogue::Lernit makeLernit(
    qint64 id, const QString &title, const QString &summary = {}, std::optional<QString> instructor = std::nullopt)
{
    catalogue::Lernit::Fields fields;
    fields.id = id;
    fields.title = title;
    fields.summary = summary;
    fields.instructorName = instructor;
    return catalogue::Lernit(fields);
}

class HomeTest : public HomeFixture
{
protected:
    // The platform starts before the stores, as the featured store's client is built from
    // `server`. The Lernits are fetched here so that tests can seed records under catalogue IDs
    // before a page opens.
    void SetUp() override
    {
        startPlatform();
        makeHomeStores();
        test::await(catalog->refresh(catalogue::Force::No));
        ASSERT_FALSE(catalog->lernits().isEmpty());
        ASSERT_TRUE(QTest::qWaitFor([&] { return learningStore->isLoaded(); }, 5000));
    }

    // Sign-in and writeDownloads belong before this call: both replace a store, and a view already
    // open would be left with the old one. Waiting for the stores keeps the counts in the tests
    // from depending on how fast they load.
    HomeView *openHome(QSize size = QSize(1280, 900))
    {
        auto *view = new HomeView(stores(), navigator);
        inWindow(view, size);
        waitForStores();
        return view;
    }

    QList<catalogue::Lernit> firstLernits(int count) const { return catalog->lernits().mid(0, count); }
};

} // namespace

// Covers a visitor with no session and no records: the blocks for enrolments, recent records and
// downloads must be absent, not merely hidden, which is why find has to give null.
TEST_F(HomeTest, SignedOutShowsTheStartCardFeaturedPicksAndTheSummary)
{
    HomeView *view = openHome();
    EXPECT_TRUE(view->usesWideLayout());
    auto *start = find<QWidget>(view, QStringLiteral("home-start-learning"));
    ASSERT_TRUE(start);
    EXPECT_TRUE(start->isVisibleTo(view));
    EXPECT_FALSE(find<QWidget>(view, QStringLiteral("home-continue-learning")));
    // Signed out: no enrolled block at all.
    EXPECT_FALSE(find<QWidget>(view, QStringLiteral("home-enrolled-lernits")));
    EXPECT_FALSE(find<QWidget>(view, QStringLiteral("home-no-enrolments")));
    EXPECT_FALSE(find<QWidget>(view, QStringLiteral("home-recently-opened")));
    EXPECT_FALSE(find<QWidget>(view, QStringLiteral("home-available-offline")));

    auto *featuredBlock = find<QWidget>(view, QStringLiteral("home-featured"));
    ASSERT_TRUE(featuredBlock);
    // Compared with the featured store's own counts, so the test holds for whatever number of
    // picks the platform serves.
    EXPECT_EQ(visibleWithPrefix<FeaturedLernitCard>(view, QStringLiteral("home-featured-lernit-")).size(),
        featured->lernits().size());
    EXPECT_EQ(visibleWithPrefix<FeaturedCourseCard>(view, QStringLiteral("home-featured-course-")).size(),
        featured->courses().size());
    auto *summary = find<ui::ClampedText>(view, QStringLiteral("home-explore-summary"));
    ASSERT_TRUE(summary);
    // The sentence is written out here and not built with homeCatalogueSummary, so the wording on
    // the page is checked independently of that function.
    EXPECT_EQ(summary->text(),
        QStringLiteral("%1 Lernits and %2 Courses are available to browse without signing in.")
            .arg(catalog->lernits().size())
            .arg(courses->courses().size()));
    auto *refresh = find<QAbstractButton>(view, QStringLiteral("home-refresh-button"));
    ASSERT_TRUE(refresh);
    EXPECT_EQ(refresh->accessibleName(), QStringLiteral("Refresh catalogue"));
    auto *account = find<QAbstractButton>(view, QStringLiteral("varnel-account-button"));
    ASSERT_TRUE(account);
    EXPECT_EQ(account->accessibleName(), QStringLiteral("Sign in to Varnel"));

    // A featured Lernit opens its page with "Back to Home"; a featured Course its Course page.
    const catalogue::Lernit first = featured->lernits().first();
    auto *card = find<FeaturedLernitCard>(view, QStringLiteral("home-featured-lernit-") + QString::number(first.id()));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->width(), FeaturedLernitCard::rowCardWidth);
    EXPECT_EQ(card->accessibleDescription(), QStringLiteral("Opens Lernit details"));
    card->click();
    ASSERT_EQ(navigator.requests.size(), 1);
    EXPECT_EQ(navigator.requests[0].lernit.id(), first.id());
    EXPECT_EQ(navigator.requests[0].backButtonLabel, QStringLiteral("Back to Home"));
    // A featured pick opens the Lernit as a whole; only the continue card passes a component to
    // resume.
    EXPECT_FALSE(navigator.requests[0].resumeComponentID.has_value());
    // Takes the window back to Home, so that the depth of 2 checked below is Home plus the Course
    // page.
    window->pop();
    settle();
    const catalogue::VarnelCourse course = featured->courses().first();
    auto *courseCard
        = find<FeaturedCourseCard>(view, QStringLiteral("home-featured-course-") + QString::number(course.id()));
    ASSERT_TRUE(courseCard);
    EXPECT_TRUE(courseCard->badgeText().startsWith(QStringLiteral("COURSE · ")));
    // The Course page shows in the window's depth, not in navigator.requests.
    courseCard->click();
    settle();
    EXPECT_EQ(window->depth(), 2);
}

// The same view is first narrow and then resized, so the layout has to switch in place. Settling
// lets the resize reach the page before its widths are read.
TEST_F(HomeTest, NarrowAndAccessibilityLayouts)
{
    HomeView *view = openHome(QSize(600, 900));
    EXPECT_FALSE(view->usesWideLayout());
    // The content column is never wider than 1180 points.
    window->resize(2400, 900);
    settle();
    EXPECT_TRUE(view->usesWideLayout());
    EXPECT_LE(view->scrollArea()->columnWidget()->width(), 1180);
}

// Follows one signed-in page through its rows, the continue card, a live position change and the
// full list. The positions are recorded before the page opens, and their order matters, since the
// latest one feeds the continue card.
TEST_F(HomeTest, SignedInWithSevenEnrolmentsShowsSixRowsWithTheirProgress)
{
    const QList<catalogue::Lernit> enrolled = firstLernits(7);
    signIn(enrolled);
    // Lernit 0: three positions outside any course, one complete; Lernit 1: in progress; Lernit 2:
    // positions only inside a course.
    recordPage(enrolled[0].id(), 1, 2, 10);
    recordPage(enrolled[0].id(), 2, 2, 10);
    recordPage(enrolled[0].id(), 3, 2, 10);
    ASSERT_TRUE(bool(positions->setManualCompletion({std::nullopt, enrolled[0].id(), 3},
        HomeFixture::component(3, QStringLiteral("pdf")), learning::LearningPositionStore::Write::Now, true)));
    recordPage(enrolled[1].id(), 4, 2, 10);
    recordPage(enrolled[2].id(), 5, 2, 10, 77);
    // Recorded last of all, so Lernit 3 is the one to continue, at component 6 and page 3 of 12.
    recordPage(enrolled[3].id(), 6, 3, 12);

    HomeView *view = openHome();
    auto *header = find<QAbstractButton>(view, QStringLiteral("home-enrolled-lernits"));
    ASSERT_TRUE(header);
    auto *viewAll = find<ui::ClampedText>(view, QStringLiteral("home-enrolled-view-all"));
    ASSERT_TRUE(viewAll);
    EXPECT_EQ(viewAll->text(), QStringLiteral("View all (7)"));
    const QList<CompactLernitRow *> rows
        = visibleWithPrefix<CompactLernitRow>(view, QStringLiteral("home-enrolled-row-"));
    ASSERT_EQ(rows.size(), 6);
    // Looks the row up anew on each call, because a store change may rebuild the block and leave a
    // kept pointer dangling.
    const auto rowFor = [&](qint64 id) {
        return find<CompactLernitRow>(view, QStringLiteral("home-enrolled-row-") + QString::number(id));
    };
    EXPECT_EQ(rowFor(enrolled[0].id())->trailing(), QStringLiteral("1/3"));
    EXPECT_EQ(rowFor(enrolled[1].id())->trailing(), QStringLiteral("In progress"));
    EXPECT_FALSE(rowFor(enrolled[2].id())->trailing().has_value());
    // The seventh enrolment is beyond the six rows and can be reached only through the full list.
    EXPECT_FALSE(rowFor(enrolled[6].id()));

    // The continue card: the latest position, its resume line, and a push with the component.
    auto *card = find<ContinueLearningCard>(view, QStringLiteral("home-continue-learning"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->lernit().id(), enrolled[3].id());
    EXPECT_EQ(card->resumeText(), QStringLiteral("Resume on page 3 of 12"));
    EXPECT_EQ(find<ui::ClampedText>(card, QStringLiteral("home-continue-resume-text"))->text(),
        QStringLiteral("Resume on page 3 of 12"));
    EXPECT_EQ(card->accessibleName(),
        QStringLiteral("Continue learning: %1. Resume on page 3 of 12").arg(enrolled[3].displayTitle()));
    card->click();
    ASSERT_EQ(navigator.requests.size(), 1);
    EXPECT_EQ(navigator.requests[0].lernit.id(), enrolled[3].id());
    // The component whose position was recorded last, so the Lernit page can go to the place the
    // card names.
    EXPECT_EQ(navigator.requests[0].resumeComponentID, qint64(6));
    EXPECT_EQ(navigator.requests[0].backButtonLabel, QStringLiteral("Back to Home"));
    window->pop();
    settle();

    // A video position becomes the latest: the card follows; further reports of the same position
    // update it in place without rebuilding any block.
    recordVideo(enrolled[4].id(), 9, 3725, 7200);
    settle();
    // The card is searched for again, since the change to another Lernit may have replaced the
    // widget.
    card = find<ContinueLearningCard>(view, QStringLiteral("home-continue-learning"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->resumeText(), QStringLiteral("Resume at 1:02:05"));
    // 3725 / 7200 is 0.517, cut to 51.
    EXPECT_EQ(card->progressAccessibleValue(), QStringLiteral("51 percent"));
    EXPECT_EQ(rowFor(enrolled[4].id())->trailing(), QStringLiteral("In progress"));
    // Taken after the first video report has settled, so the rebuilds it may cause are not
    // counted. The next report moves the same position by one second; an equal count and the same
    // card pointer show that the page was updated in place.
    const int rebuilds = view->rebuildCount();
    recordVideo(enrolled[4].id(), 9, 3726, 7200);
    settle();
    EXPECT_EQ(view->rebuildCount(), rebuilds);
    EXPECT_EQ(find<ContinueLearningCard>(view, QStringLiteral("home-continue-learning")), card);

    // The header opens the full list.
    header->click();
    settle();
    EXPECT_EQ(window->depth(), 2);
    auto *list = qobject_cast<EnrolledLernitsView *>(window->currentWidget());
    ASSERT_TRUE(list);
    // The full list holds all seven, while Home showed six.
    EXPECT_EQ(list->listedLernits().size(), 7);
}

// Signed in with an empty list differs from signed out: here a card says there are no enrolments,
// while a signed-out Home has neither that card nor the enrolled block.
TEST_F(HomeTest, SignedInWithoutEnrolmentsShowsTheNoEnrolmentsCard)
{
    signIn({});
    HomeView *view = openHome();
    auto *card = find<QWidget>(view, QStringLiteral("home-no-enrolments"));
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->isVisibleTo(view));
    EXPECT_FALSE(find<QWidget>(view, QStringLiteral("home-enrolled-lernits")));
}

// The two blocks count differently. Recent records are cut to eight before they are counted, so
// ten opened Lernits show "8" over six rows; downloads are counted in full, so five files show "5"
// over four rows.
TEST_F(HomeTest, RecentlyOpenedCountsEightAndListsSixDownloadsCountAllAndListFour)
{
    writeDownloads(5);
    // The oldest record's Lernit resolves nowhere; it is beyond the 8 newest anyway.
    ASSERT_TRUE(bool(test::await(learningStore->markOpened(999999))));
    const QList<catalogue::Lernit> lernits = firstLernits(10);
    for (const catalogue::Lernit &lernit : lernits)
        ASSERT_TRUE(bool(test::await(learningStore->markOpened(lernit.id()))));
    HomeView *view = openHome();
    auto *recent = find<QWidget>(view, QStringLiteral("home-recently-opened"));
    ASSERT_TRUE(recent);
    // Both blocks name their count label "home-section-count", so the search starts at the block
    // and not at the page.
    EXPECT_EQ(find<ui::ClampedText>(recent, QStringLiteral("home-section-count"))->text(), QStringLiteral("8"));
    EXPECT_EQ(visibleWithPrefix<CompactLernitRow>(recent, QStringLiteral("home-recent-row-")).size(), 6);
    auto *offline = find<QWidget>(view, QStringLiteral("home-available-offline"));
    ASSERT_TRUE(offline);
    EXPECT_EQ(find<ui::ClampedText>(offline, QStringLiteral("home-section-count"))->text(), QStringLiteral("5"));
    EXPECT_EQ(visibleWithPrefix<QWidget>(offline, QStringLiteral("home-offline-row-")).size(), 4);
}

// The unknown ID lies between two known ones in opening order. It must take no row and not raise
// the count, which therefore reads "2" after three records.
TEST_F(HomeTest, RecentRecordsThatResolveNowhereAreSkippedAndNotCounted)
{
    const QList<catalogue::Lernit> lernits = firstLernits(3);
    ASSERT_TRUE(bool(test::await(learningStore->markOpened(lernits[0].id()))));
    ASSERT_TRUE(bool(test::await(learningStore->markOpened(999999))));
    ASSERT_TRUE(bool(test::await(learningStore->markOpened(lernits[1].id()))));
    HomeView *view = openHome(QSize(600, 900));
    auto *recent = find<QWidget>(view, QStringLiteral("home-recently-opened"));
    ASSERT_TRUE(recent);
    EXPECT_EQ(find<ui::ClampedText>(recent, QStringLiteral("home-section-count"))->text(), QStringLiteral("2"));
    const QList<catalogue::Lernit> shown = view->model().recentLernits();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].id(), lernits[1].id()); // newest first
    EXPECT_EQ(shown[1].id(), lernits[0].id());
}

// The Lernit comes from makeLernit and is stored only as a snapshot, so the card can show it only
// if the page looks beyond the catalogue.
TEST_F(HomeTest, ThePositionOfALernitOnlyInItsLearningRecordUsesTheSnapshot)
{
    const catalogue::Lernit saved = makeLernit(424242, QStringLiteral("Kept Offline"));
    ASSERT_TRUE(bool(test::await(learningStore->saveSnapshot(saved))));
    recordPage(saved.id(), 1, 5, 9);
    HomeView *view = openHome();
    auto *card = find<ContinueLearningCard>(view, QStringLiteral("home-continue-learning"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->lernit().id(), saved.id());
    // A position whose Lernit resolves nowhere gives the Start card.
    recordPage(777777, 2, 5, 9);
    // The page learns of the new position while it is open; settling gives it time to swap the
    // continue card for the Start card.
    settle();
    EXPECT_TRUE(find<QWidget>(view, QStringLiteral("home-start-learning")));
}

// Adds what the enrolled list needs to the Home set-up. SetUp is inherited, so the catalogue is
// already filled when a list opens.
class EnrolledListTest : public HomeTest
{
protected:
    // Takes whichever session store is current, so a test that wants enrolments calls signIn
    // first. The view gets no featured, position or download store, so settling is enough and
    // waitForStores is not needed.
    EnrolledLernitsView *openList()
    {
        auto *view = new EnrolledLernitsView(authentication(), *catalog, covers, navigator);
        inWindow(view, QSize(900, 800));
        settle();
        return view;
    }

    // Sorted, so the tests compare which Lernits are shown and not in what order. Hidden rows are
    // left out by visibleWithPrefix, which is how a search result is read.
    QList<qint64> shownIDs(EnrolledLernitsView *view)
    {
        QList<qint64> ids;
        for (CompactLernitRow *row : visibleWithPrefix<CompactLernitRow>(view, QStringLiteral("enrolled-lernit-")))
            ids.append(row->lernit().id());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

TEST_F(EnrolledListTest, SearchFoldsCaseAccentsAndWidth)
{
    // Each Lernit has a part in the search: 1 has the accent in its title, 2 has the plain
    // spelling, 3 matches "ecole" only through the instructor's name, and 4 is found only by a
    // blank query.
    signIn({makeLernit(1, QStringLiteral("L’école du soir")), makeLernit(2, QStringLiteral("Ecole Normale")),
        makeLernit(3, QStringLiteral("Optics"), QStringLiteral("Light in a school"), QStringLiteral("Ana Ecolé")),
        makeLernit(4, QStringLiteral("Chemistry"), QStringLiteral("Bonds"))});
    EnrolledLernitsView *view = openList();
    auto *heading = find<ui::ClampedText>(view, QStringLiteral("enrolled-heading"));
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->text(), QStringLiteral("4 enrolled Lernits"));
    EXPECT_EQ(shownIDs(view), (QList<qint64> {1, 2, 3, 4}));
    auto *field = find<QLineEdit>(view, QStringLiteral("enrolled-search"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Search enrolled Lernits"));

    struct Case
    {
        QString query;
        QList<qint64> ids;
    };
    // "  ÉCOLE  " loses its outer spaces, its case and its accent before it is compared, so it
    // finds "L’école du soir", "Ecole Normale" and "Ana Ecolé". A query of spaces alone counts as
    // no query and shows the whole list.
    const Case cases[] = {
        {QStringLiteral("  ÉCOLE  "), {1, 2, 3}}, // the instructor's name matches too
        {QStringLiteral("ＥＣＯＬＥ"), {1, 2, 3}}, // full-width letters
        {QStringLiteral("school"), {3}}, // a word of the summary
        {QStringLiteral("   "), {1, 2, 3, 4}},
        {QStringLiteral("ecole normale"), {2}},
    };
    for (const Case &c : cases) {
        // Typed text: an edit of the field, as a keyboard or input method makes it.
        field->selectAll();
        // Clears the query of the case before, so each search starts from an empty field.
        field->del();
        field->insert(c.query);
        settle();
        EXPECT_EQ(shownIDs(view), c.ids) << c.query.toStdString();
        EXPECT_FALSE(find<QWidget>(view, QStringLiteral("enrolled-no-results"))->isVisibleTo(view));
    }
    // The outer spaces are there on purpose: the message below must quote the query exactly as
    // given, although matching ignores them.
    view->setQuery(QStringLiteral(" Zoology "));
    settle();
    EXPECT_TRUE(shownIDs(view).isEmpty());
    auto *noResults = find<QWidget>(view, QStringLiteral("enrolled-no-results"));
    EXPECT_TRUE(noResults->isVisibleTo(view));
    EXPECT_TRUE(noResults->findChild<ui::ClampedText *>() != nullptr);
    bool quoted = false;
    for (auto *text : noResults->findChildren<ui::ClampedText *>())
        quoted = quoted || text->text() == QStringLiteral("No Results for “ Zoology ”");
    EXPECT_TRUE(quoted);
    // The heading counts the enrolments, not the matches, so it still says 4 while no row is
    // shown.
    EXPECT_EQ(heading->text(), QStringLiteral("4 enrolled Lernits"));

    // A row opens the Lernit page with its own back label.
    view->setQuery({});
    // The empty query brings the rows back, so that the one for Lernit 2 can be clicked.
    settle();
    find<CompactLernitRow>(view, QStringLiteral("enrolled-lernit-2"))->click();
    ASSERT_EQ(navigator.requests.size(), 1);
    EXPECT_EQ(navigator.requests[0].backButtonLabel, QStringLiteral("Back to Enrolled Lernits"));
    EXPECT_FALSE(navigator.requests[0].resumeComponentID.has_value());
}

// No signIn comes first, so authentication() gives the signed-out session.
TEST_F(EnrolledListTest, SignedOutShowsOnlyTheSignInCard)
{
    EnrolledLernitsView *view = openList();
    auto *signInCard = find<QWidget>(view, QStringLiteral("enrolled-sign-in"));
    ASSERT_TRUE(signInCard);
    EXPECT_TRUE(signInCard->isVisibleTo(view));
    EXPECT_TRUE(find<QPushButton>(view, QStringLiteral("enrolled-sign-in-button")));
    // Unlike the blocks on Home, the heading is built in this state too and merely hidden, so the
    // test asks for its visibility and not for null.
    EXPECT_FALSE(find<QWidget>(view, QStringLiteral("enrolled-heading"))->isVisibleTo(view));
    auto *refresh = find<QAbstractButton>(view, QStringLiteral("enrolled-refresh"));
    ASSERT_TRUE(refresh);
    EXPECT_FALSE(refresh->isEnabled());
    EXPECT_EQ(refresh->accessibleName(), QStringLiteral("Refresh enrolments"));
    // A refresh while signed out does nothing.
    test::await(view->refreshEnrolments());
    // Called directly, past the disabled button, the refresh must end without leaving an error
    // message.
    EXPECT_FALSE(view->errorMessage().has_value());
}

// With a session but no enrolments the heading still appears, with a count of 0, next to the card
// for the empty list. The refresh button is enabled here, and a refresh must finish without
// showing the error.
TEST_F(EnrolledListTest, SignedInWithoutEnrolmentsAndARefresh)
{
    signIn({});
    EnrolledLernitsView *view = openList();
    EXPECT_EQ(
        find<ui::ClampedText>(view, QStringLiteral("enrolled-heading"))->text(), QStringLiteral("0 enrolled Lernits"));
    EXPECT_TRUE(find<QWidget>(view, QStringLiteral("enrolled-empty"))->isVisibleTo(view));
    auto *refresh = find<QAbstractButton>(view, QStringLiteral("enrolled-refresh"));
    EXPECT_TRUE(refresh->isEnabled());
    test::await(view->refreshEnrolments());
    settle();
    EXPECT_FALSE(view->errorMessage().has_value());
    EXPECT_FALSE(find<QWidget>(view, QStringLiteral("enrolled-error"))->isVisibleTo(view));
}
