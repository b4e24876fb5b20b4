// What the Home page shows, read through its model without the page: real stores over the demo
// platform's catalogue, learning records and positions in files, and a session store.

#include "HomeFixture.h"
#include "screens/HomeModel.h"
#include "screens/HomeTexts.h"

#include <QSignalSpy>

using namespace hometest;
using namespace screens;

namespace {

// Checks the values HomeModel derives from the stores: progress texts, resolved Lernits, the
// recent list, the enrolled list and the catalogue summary. SetUp fills the catalogue and waits
// for the learning records; a test then writes what it needs through the fixture's stores, builds
// the model from stores() and compares. stores() takes the session store current at that moment,
// so signIn has to come before the model is made. Later changes go into the same stores, and the
// same model is read again to see that it follows.
class HomeModelTest : public HomeFixture
{
protected:
    void SetUp() override
    {
        startPlatform();
        makeHomeStores();
        // The tests take Lernit IDs straight from the catalogue, so it has to be filled here. A
        // failed assertion in SetUp makes googletest skip the test body, so no test indexes an
        // empty list.
        test::await(catalog->refresh(catalogue::Force::No));
        ASSERT_FALSE(catalog->lernits().isEmpty());
        ASSERT_TRUE(QTest::qWaitFor([&] { return learningStore->isLoaded(); }, 5000));
    }

    // Builds the same rows as signIn but hands them back, so a test can apply them to the session
    // store a model already uses. A second signIn would replace that session fixture and destroy
    // the store under the model.
    static account::AccountEnrolments enrolmentsOf(const QList<catalogue::Lernit> &lernits)
    {
        QList<catalogue::EnrolledLernit> rows;
        for (const catalogue::Lernit &lernit : lernits)
            rows.append({lernit, std::nullopt});
        account::AccountEnrolments enrolments;
        enrolments.applyLernitEnrolments(rows);
        return enrolments;
    }
};

catalogue::Lernit savedLernit(qint64 id, const QString &title)
{
    catalogue::Lernit::Fields fields;
    fields.id = id;
    fields.title = title;
    return catalogue::Lernit(fields);
}

} // namespace

// Lernit 0 has two positions, one marked complete by hand, which gives "1/2". Lernit 1 has one
// unfinished position and reads "In progress", not "0/1". Lernit 2 was read only inside course 77,
// so it has no text, just like an ID with no record.
TEST_F(HomeModelTest, ProgressCountsOnlyThePositionsOutsideAnyCourse)
{
    const QList<catalogue::Lernit> lernits = catalog->lernits().mid(0, 3);
    recordPage(lernits[0].id(), 1, 2, 10);
    recordPage(lernits[0].id(), 2, 2, 10);
    ASSERT_TRUE(bool(positions->setManualCompletion({std::nullopt, lernits[0].id(), 2},
        HomeFixture::component(2, QStringLiteral("pdf")), learning::LearningPositionStore::Write::Now, true)));
    recordPage(lernits[1].id(), 3, 2, 10);
    recordPage(lernits[2].id(), 4, 2, 10, 77);
    HomeModel model(stores());
    EXPECT_EQ(model.progressText(lernits[0].id()), QStringLiteral("1/2"));
    EXPECT_EQ(model.progressText(lernits[1].id()), QStringLiteral("In progress"));
    EXPECT_FALSE(model.progressText(lernits[2].id()).has_value());
    EXPECT_FALSE(model.progressText(987654).has_value());
}

TEST_F(HomeModelTest, ProgressFinishedInACourseReadsTheSameFromHome)
{
    const qint64 lernit = catalog->lernits().first().id();
    // Opened from Home first, then finished inside course 77.
    recordPage(lernit, 1, 2, 10);
    recordPage(lernit, 2, 2, 10);
    // Component 1 now has a position outside any course and one at the last page inside course 77.
    // The text becomes "1/2": the finish counts for the component, but the course position does
    // not add a third to the total.
    recordPage(lernit, 1, 10, 10, 77);
    HomeModel model(stores());
    EXPECT_EQ(model.progressText(lernit), QStringLiteral("1/2"));
    // The learner takes the mark back inside the course: Home follows.
    ASSERT_TRUE(bool(positions->setManualCompletion({77, lernit, 1}, HomeFixture::component(1, QStringLiteral("pdf")),
        learning::LearningPositionStore::Write::Now, false)));
    EXPECT_EQ(model.progressText(lernit), QStringLiteral("In progress"));
}

// The saved Lernit is known only through its snapshot, the first one through the catalogue; 777777
// has neither and resolves to nothing.
TEST_F(HomeModelTest, ALernitResolvesFromTheCatalogueElseItsSnapshot)
{
    const catalogue::Lernit first = catalog->lernits().first();
    const catalogue::Lernit saved = savedLernit(424242, QStringLiteral("Kept Offline"));
    ASSERT_TRUE(bool(test::await(learningStore->saveSnapshot(saved))));
    HomeModel model(stores());
    ASSERT_TRUE(model.lernitForID(first.id()));
    EXPECT_EQ(*model.lernitForID(first.id()), first);
    ASSERT_TRUE(model.lernitForID(saved.id()));
    EXPECT_EQ(model.lernitForID(saved.id())->title(), QStringLiteral("Kept Offline"));
    EXPECT_FALSE(model.lernitForID(777777));

    // The latest position continues; one whose Lernit resolves nowhere leaves nothing to continue.
    EXPECT_FALSE(model.continueTarget());
    recordPage(saved.id(), 1, 5, 9);
    ASSERT_TRUE(model.continueTarget());
    EXPECT_EQ(model.continueTarget()->lernit.id(), saved.id());
    EXPECT_EQ(model.continueTarget()->position.componentID, qint64(1));
    // The position for the saved Lernit is still stored, but the model does not fall back to it
    // once a newer one exists.
    recordPage(777777, 2, 5, 9);
    EXPECT_FALSE(model.continueTarget());
}

TEST_F(HomeModelTest, RecentLernitsSkipTheUnresolvedAndKeepTheEightNewest)
{
    const QList<catalogue::Lernit> lernits = catalog->lernits().mid(0, 10);
    ASSERT_EQ(lernits.size(), 10);
    ASSERT_TRUE(bool(test::await(learningStore->markOpened(lernits[0].id()))));
    // The unknown ID is opened between two known ones, so skipping it must not disturb their
    // order: opened 0, 999999, 1 gives the list 1, 0.
    ASSERT_TRUE(bool(test::await(learningStore->markOpened(999999))));
    ASSERT_TRUE(bool(test::await(learningStore->markOpened(lernits[1].id()))));
    HomeModel model(stores());
    QList<catalogue::Lernit> shown = model.recentLernits();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].id(), lernits[1].id()); // newest first
    EXPECT_EQ(shown[1].id(), lernits[0].id());

    // Opens all ten, the first two for the second time. That is more than recentLimit, so the list
    // is cut, and the Lernit opened last leads it.
    for (const catalogue::Lernit &lernit : lernits)
        ASSERT_TRUE(bool(test::await(learningStore->markOpened(lernit.id()))));
    shown = model.recentLernits();
    ASSERT_EQ(shown.size(), HomeModel::recentLimit);
    EXPECT_EQ(shown.first().id(), lernits.last().id());
}

TEST_F(HomeModelTest, TheEnrolledListIsPublishedOnlyWhenItChanges)
{
    const QList<catalogue::Lernit> enrolled = catalog->lernits().mid(0, 3);
    signIn(enrolled);
    HomeModel model(stores());
    EXPECT_TRUE(model.isSignedIn());
    ASSERT_EQ(model.enrolledList().size(), 3);
    EXPECT_EQ(model.enrolledList().first().id(), enrolled.first().id());

    // The spy is attached after the model is built, so it counts only later changes. The count is
    // read with no event-loop turn in between, which needs the model to signal before
    // applyEnrolments returns.
    QSignalSpy changed(&model, &HomeModel::enrolledChanged);
    authentication().applyEnrolments(enrolmentsOf(enrolled.mid(0, 2)));
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(model.enrolledList().size(), 2);
    // The catalogue publishing again with the same Lernits leaves the list as it is.
    Q_EMIT catalog->lernitsChanged();
    EXPECT_EQ(changed.size(), 1);
}

TEST_F(HomeModelTest, TheSummaryCountsTheCatalogueAndTheCourses)
{
    HomeModel model(stores());
    EXPECT_EQ(model.catalogueSummary(), homeCatalogueSummary(catalog->lernits().size(), courses->courses().size()));
    // SetUp has not asked for the Courses, so loading them now must reach the summary. The stores
    // may publish more than once on the way, hence at least one signal and not exactly one.
    QSignalSpy summary(&model, &HomeModel::summaryChanged);
    test::await(courses->load(catalogue::Force::No));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !courses->courses().isEmpty() && !courses->isLoading(); }, 20000));
    EXPECT_GE(summary.size(), 1);
    EXPECT_EQ(model.catalogueSummary(), homeCatalogueSummary(catalog->lernits().size(), courses->courses().size()));
}
