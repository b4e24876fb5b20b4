// The Learning screen over real stores: the demo platform's catalogue, learning records,
// positions and saved details in a temporary folder. Counts, tiles and their actions, the two
// lists and what their cards open, the snapshot walk, and screenshots.

#include "learner/views/LearningDashboardView.h"

#include "LearningScreensFixture.h"
#include "core/AtomicFile.h"
#include "core/JsonWrite.h"
#include "learner/LearningDashboardModel.h"
#include "learner/views/CountTile.h"
#include "learner/views/FigureText.h"
#include "learning/LernitLearningRecord.h"
#include "ui/AppRouter.h"
#include "ui/views/ClampedText.h"
#include "ui/views/ScreenScrollArea.h"
#include "ui/views/VirtualCardGrid.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLayout>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>

namespace {

using learner::LearningDashboardModel;
using learner::LearningDashboardView;

class LearningDashboardViewTest : public learningscreenstest::LearningScreensFixture
{
protected:
    void SetUp() override
    {
        makeLearnerStores();
        test::await(catalog->refresh(catalogue::Force::Yes));
        waitForStores();
    }

    LearningDashboardView *makeView(QSize size = QSize(1100, 1400))
    {
        auto *view = new LearningDashboardView(
            {*catalog, *offline, *learningStore, *positions, authentication(), router, covers}, navigator);
        // Showing starts the walk that refreshes the records' copies; it may end while the window
        // is shown, so the spy is there before.
        walked = std::make_unique<QSignalSpy>(view, &LearningDashboardView::snapshotsRefreshed);
        inWindow(view, size);
        settle();
        return view;
    }

    // The walk's writes end before the test goes on (or tears the stores down).
    void waitForWalk()
    {
        ASSERT_TRUE(walked);
        EXPECT_TRUE(!walked->isEmpty() || walked->wait(30000));
        settle();
    }

    catalogue::Lernit lernit(int index) const { return catalog->lernits().at(index); }

    void setStatus(qint64 id, learning::LernitLearningStatus status)
    {
        ASSERT_TRUE(test::await(learningStore->setStatus(id, status)).ok());
    }

    ui::AppRouter router;
    std::unique_ptr<QSignalSpy> walked;
};

TEST_F(LearningDashboardViewTest, AnEmptyDeviceShowsZerosDisabledTilesAndTheEmptyState)
{
    LearningDashboardView *view = makeView();
    EXPECT_EQ(view->findChild<learner::FigureText *>(QStringLiteral("learning-opened-count"))->text(),
        QStringLiteral("0 opened"));
    EXPECT_EQ(view->findChild<ui::ClampedText *>(QStringLiteral("learning-progress-footnote"))->text(),
        QStringLiteral(
            "Counted from the videos and documents you opened in this app. Everything stays on this device."));
    for (const QString &name : {QStringLiteral("learning-count-bookmark.fill"),
             QStringLiteral("learning-count-clock.arrow.circlepath"), QStringLiteral("learning-count-note.text")}) {
        auto *tile = view->findChild<learner::CountTile *>(name);
        ASSERT_NE(tile, nullptr) << name.toStdString();
        EXPECT_FALSE(tile->isEnabled());
        EXPECT_EQ(tile->value(), 0);
    }
    EXPECT_NE(view->findChild<QWidget *>(QStringLiteral("learning-continue-empty")), nullptr);
    EXPECT_EQ(view->findChild<QWidget *>(QStringLiteral("learning-recent")), nullptr);
    saveScreenshots(window.get(), QStringLiteral("learning-dashboard-empty"));
}

TEST_F(LearningDashboardViewTest, CountsListsAndTilesFollowTheStores)
{
    // Lernit 0: a PDF on page 5 (newer) and a video at ten minutes (older): one card, the page.
    recordVideo(lernit(0).id(), 11, 600, 1200);
    QTest::qWait(20);
    recordPage(lernit(0).id(), 12, 5, 20);
    // Lernit 1: a finished document; its record in progress gives the status chip.
    recordPage(lernit(1).id(), 21, 20, 20);
    setStatus(lernit(1).id(), learning::LernitLearningStatus::InProgress);
    setStatus(lernit(2).id(), learning::LernitLearningStatus::Completed);
    ASSERT_TRUE(test::await(learningStore->setBookmarked(lernit(3).id(), true)).ok());
    ASSERT_TRUE(test::await(learningStore->saveNote(lernit(3).id(), QStringLiteral("  \n "), std::nullopt)).ok());
    ASSERT_TRUE(test::await(learningStore->saveNote(lernit(4).id(), QString(), QByteArray("ink"))).ok());
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(test::await(learningStore->markOpened(lernit(5 + i).id())).ok());

    LearningDashboardView *view = makeView();
    waitForWalk();
    const LearningDashboardModel &model = view->model();
    EXPECT_EQ(model.openedCount(), 3);
    EXPECT_EQ(model.completedCount(), 1);
    EXPECT_EQ(model.inProgressCount(), 2);
    EXPECT_EQ(view->findChild<ui::ClampedText *>(QStringLiteral("learning-progress-footnote"))->text(),
        QStringLiteral("Counted from the videos and documents you opened in this app. Everything stays on this device. "
                       "You have also labelled 2 Lernits by hand."));
    auto *bookmarksTile = view->findChild<learner::CountTile *>(QStringLiteral("learning-count-bookmark.fill"));
    EXPECT_EQ(bookmarksTile->label(), QStringLiteral("Bookmark"));
    auto *notesTile = view->findChild<learner::CountTile *>(QStringLiteral("learning-count-note.text"));
    EXPECT_EQ(notesTile->value(), 1); // blank typed text is no note; handwriting is
    EXPECT_EQ(notesTile->label(), QStringLiteral("Note"));

    const auto continuing = model.continueItems();
    ASSERT_EQ(continuing.size(), 2);
    EXPECT_EQ(continuing[0].lernit.id(), lernit(0).id());
    ASSERT_TRUE(continuing[0].position.has_value());
    EXPECT_EQ(continuing[0].position->componentID, 12);
    EXPECT_EQ(LearningDashboardModel::resumeText(*continuing[0].position), QStringLiteral("Resume on page 5"));
    EXPECT_EQ(continuing[1].lernit.id(), lernit(1).id());
    EXPECT_FALSE(continuing[1].position.has_value());
    EXPECT_NE(view->findChild<QWidget *>(QStringLiteral("continue-%1-status").arg(lernit(1).id())), nullptr);

    // Seven opened records: six recent cards, the count capsule says so.
    EXPECT_EQ(model.recentItems().size(), 6);
    EXPECT_EQ(view->findChild<learner::FigureText *>(QStringLiteral("learning-recent-count-text"))->text(),
        QStringLiteral("6"));

    // A continue card opens the Lernit page resuming its component.
    auto *card = view->findChild<QWidget *>(QStringLiteral("continue-%1").arg(lernit(0).id()));
    ASSERT_NE(card, nullptr);
    QTest::mouseClick(card->findChild<QAbstractButton *>(), Qt::LeftButton);
    ASSERT_EQ(navigator.requests.size(), 1);
    EXPECT_EQ(navigator.requests[0].backButtonLabel, QStringLiteral("Back to Learning"));
    EXPECT_EQ(navigator.requests[0].resumeComponentID, std::optional<qint64>(12));
    window->pop();
    settle();

    // Tiles: bookmarks asks the Library for its section before switching to it.
    QList<QString> order;
    QObject::connect(&router, &ui::AppRouter::pendingLibrarySectionChanged, [&] { order << "pending"; });
    QObject::connect(&router, &ui::AppRouter::tabChanged, [&] { order << "tab"; });
    QTest::mouseClick(bookmarksTile, Qt::LeftButton);
    EXPECT_EQ(order, (QList<QString> {"pending", "tab"}));
    EXPECT_EQ(router.pendingLibrarySection(), ui::AppRouter::LibrarySection::Bookmarks);
    EXPECT_EQ(router.tab(), ui::AppRouter::Tab::Library);
    saveScreenshots(window.get(), QStringLiteral("learning-dashboard"));
}

TEST_F(LearningDashboardViewTest, TheViewedTileScrollsRecentlyViewedToTheTopEachTime)
{
    for (int i = 0; i < 14; ++i)
        recordPage(lernit(i).id(), 100 + i, 3, 10);
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(test::await(learningStore->markOpened(lernit(20 + i).id())).ok());
    LearningDashboardView *view = makeView(QSize(900, 700));
    // The first showing walks the records for fresher snapshots, which rebuilds the lists; let it
    // end so the taps below meet one layout (the scroll itself copes with a rebuild meanwhile).
    waitForWalk();
    auto *viewed = view->findChild<learner::CountTile *>(QStringLiteral("learning-count-clock.arrow.circlepath"));
    ASSERT_TRUE(viewed->isEnabled());
    QScrollBar *bar = view->scrollArea()->verticalScrollBar();
    EXPECT_EQ(bar->value(), 0);
    QTest::mouseClick(viewed, Qt::LeftButton);
    // The scroll is animated: wait until it has come to rest, however slow the machine.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view->scrollToRecentRequests() == 1 && !view->isScrollingToRecent(); }, 10000));
    ASSERT_GT(bar->value(), 0);
    const int target = bar->value();
    bar->setValue(0);
    QTest::mouseClick(viewed, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == target; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isScrollingToRecent(); }, 10000)); // and stays there
    EXPECT_EQ(bar->value(), target);
    EXPECT_EQ(view->scrollToRecentRequests(), 2);
}

// With thousands of in-progress records a redraw must not rebuild every card: cards whose content
// and action are unchanged stay, a changed one is made anew and takes its new place.
TEST_F(LearningDashboardViewTest, ARedrawKeepsTheCardsItDidNotChange)
{
    const qint64 first = lernit(0).id();
    const qint64 second = lernit(1).id();
    const qint64 third = lernit(2).id();
    recordPage(first, 12, 3, 20);
    QTest::qWait(20);
    recordPage(second, 21, 4, 20);
    setStatus(third, learning::LernitLearningStatus::InProgress);
    LearningDashboardView *view = makeView();
    waitForWalk();
    const auto card = [view](qint64 id) { return view->findChild<QWidget *>(QStringLiteral("continue-%1").arg(id)); };
    const QPointer<QWidget> firstCard = card(first);
    const QPointer<QWidget> secondCard = card(second);
    const QPointer<QWidget> thirdCard = card(third);
    ASSERT_TRUE(firstCard && secondCard && thirdCard);
    auto *grid = qobject_cast<ui::VirtualCardGrid *>(secondCard->parentWidget());
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->count(), 3);
    EXPECT_EQ(grid->cardAt(0), secondCard.data()); // newest position first

    // A bookmark changes no card.
    ASSERT_TRUE(test::await(learningStore->setBookmarked(third, true)).ok());
    settle();
    EXPECT_EQ(card(first), firstCard.data());
    EXPECT_EQ(card(second), secondCard.data());
    EXPECT_EQ(card(third), thirdCard.data());

    // A new page: that card alone is made anew, with its text, and moves to the front.
    QTest::qWait(20);
    recordPage(first, 12, 7, 20);
    settle();
    QWidget *moved = card(first);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, firstCard.data());
    EXPECT_TRUE(!firstCard || !firstCard->parent());
    EXPECT_EQ(view->findChild<learner::FigureText *>(QStringLiteral("continue-%1-resume-text").arg(first))->text(),
        QStringLiteral("Resume on page 7"));
    EXPECT_EQ(card(second), secondCard.data());
    EXPECT_EQ(card(third), thirdCard.data());
    ASSERT_EQ(grid->count(), 3);
    EXPECT_EQ(grid->cardAt(0), moved);
    EXPECT_EQ(grid->cardAt(1), secondCard.data());
    EXPECT_EQ(grid->cardAt(2), thirdCard.data());
    EXPECT_TRUE(moved->isVisible());
    // Each card stands in its own cell, in list order.
    EXPECT_LT(moved->geometry().left(), secondCard->geometry().left());
    EXPECT_FALSE(moved->geometry().intersects(secondCard->geometry()));
}

// Thousands of in-progress records (each its own Continue card) make widgets only for the cards in
// and near the view; scrolling makes the later ones and drops those left behind, and the viewed
// tile still finds Recently viewed below every row that was never built.
TEST_F(LearningDashboardViewTest, ANarrowWindowKeepsTheDesktopSpacingAndPaddings)
{
    recordPage(lernit(0).id(), 12, 3, 20);
    setStatus(lernit(1).id(), learning::LernitLearningStatus::InProgress);
    ASSERT_TRUE(test::await(learningStore->markOpened(lernit(2).id())).ok());
    // Narrower than two card columns: a desktop window is still of the regular size class.
    LearningDashboardView *view = makeView(QSize(560, 1400));
    EXPECT_TRUE(view->isRegularWidth());
    const QMargins margins = view->scrollArea()->column()->contentsMargins();
    EXPECT_EQ(margins.left(), 32);
    EXPECT_EQ(margins.right(), 32);
    EXPECT_EQ(margins.top(), 20);
    EXPECT_EQ(margins.bottom(), 20);
    EXPECT_EQ(view->scrollArea()->column()->spacing(), 22);
    for (const QString &name : {QStringLiteral("learning-continue-grid"), QStringLiteral("learning-recent-grid")}) {
        QTRY_VERIFY_WITH_TIMEOUT(view->findChild<ui::VirtualCardGrid *>(name) != nullptr, 20000);
        auto *grid = view->findChild<ui::VirtualCardGrid *>(name);
        EXPECT_EQ(grid->spacing(), 20) << name.toStdString();
    }
    saveScreenshots(window.get(), QStringLiteral("learning-dashboard-narrow"));
}

TEST_F(LearningDashboardViewTest, ThousandsOfCardsMakeOnlyTheOnesInView)
{
    constexpr int count = 3000;
    QJsonArray records;
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-1);
    for (int i = 0; i < count; ++i) {
        learning::LernitLearningRecord record
            = learning::LernitLearningRecord::make(900000 + i, QUuid::createUuid(), start.addSecs(i));
        record.status = learning::LernitLearningStatus::InProgress;
        record.lastOpenedAt = record.createdAt;
        record.lernitSnapshot = learning::LernitSnapshot {record.lernitID, QStringLiteral("Lernit %1").arg(i),
            QStringLiteral("Summary"), QString(), std::nullopt, std::nullopt, true, std::nullopt};
        records.append(record.toJson());
    }
    const QJsonObject envelope {{QStringLiteral("records"), records}, {QStringLiteral("schemaVersion"), 2}};
    ASSERT_TRUE(core::writeFileAtomically(
        folder.path() + QStringLiteral("/data/VarnelLearning/learning.json"), *core::json::serialize(envelope))
                    .ok());
    learningStore = std::make_unique<learning::LearningStore>(folder.path() + "/data");
    test::await(learningStore->whenLoaded());

    LearningDashboardView *view = makeView(QSize(1100, 900));
    const auto continuing = view->model().continueItems();
    ASSERT_EQ(continuing.size(), count);
    auto *grid = view->findChild<ui::VirtualCardGrid *>(QStringLiteral("learning-continue-grid"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->count(), count);
    QWidget *viewport = view->scrollArea()->viewport();
    const auto madeCards = [view] {
        return view->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^continue-\\d+$"))).size();
    };
    // A screenful: the rows that meet the view and the margin above and below it.
    const int width = grid->width();
    const int pitch = grid->rowHeightFor(grid->columnWidth(width)) + grid->spacing();
    const qsizetype screenful
        = ((viewport->height() + 2 * ui::VirtualCardGrid::overscan) / pitch + 2) * grid->columnCount(width);
    ASSERT_LT(screenful, count / 10);
    EXPECT_GT(grid->materializedCount(), 0);
    EXPECT_LE(grid->materializedCount(), screenful);
    EXPECT_EQ(madeCards(), grid->materializedCount());
    // The grid is as tall as every row, so the page scrolls over the whole list.
    EXPECT_EQ(grid->height(), grid->heightForWidth(width));
    const QString firstName = QStringLiteral("continue-%1").arg(continuing.first().record.lernitID);
    const QString lastName = QStringLiteral("continue-%1").arg(continuing.last().record.lernitID);
    EXPECT_NE(view->findChild<QWidget *>(firstName), nullptr);
    EXPECT_EQ(view->findChild<QWidget *>(lastName), nullptr);

    // Down to the last row: its cards are made where the view is, the first ones are gone.
    QScrollBar *bar = view->scrollArea()->verticalScrollBar();
    bar->setValue(grid->mapTo(view->scrollArea()->widget(), QPoint(0, grid->height())).y() - viewport->height());
    QTRY_VERIFY_WITH_TIMEOUT(view->findChild<QWidget *>(lastName) != nullptr, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(view->findChild<QWidget *>(firstName) == nullptr, 20000);
    QWidget *last = view->findChild<QWidget *>(lastName);
    EXPECT_TRUE(last->isVisible());
    EXPECT_TRUE(viewport->rect().intersects(QRect(last->mapTo(viewport, QPoint(0, 0)), last->size())));
    EXPECT_LE(grid->materializedCount(), screenful);
    EXPECT_EQ(madeCards(), grid->materializedCount());

    // Back to the top, then the viewed tile: Recently viewed lies below all 3,000 cards and its
    // cards are made once it is in view.
    bar->setValue(0);
    const auto recent = view->model().recentItems();
    ASSERT_EQ(recent.size(), 6);
    const QString recentName = QStringLiteral("recent-%1").arg(recent.first().record.lernitID);
    QTest::mouseClick(
        view->findChild<learner::CountTile *>(QStringLiteral("learning-count-clock.arrow.circlepath")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(view->findChild<QWidget *>(recentName) != nullptr, 20000);
    QWidget *anchor = view->findChild<QWidget *>(QStringLiteral("learning-recent"));
    ASSERT_NE(anchor, nullptr);
    // At rest where the anchor is (or as far as the page goes), measured over the unbuilt rows.
    const auto target
        = [&] { return std::min(anchor->mapTo(view->scrollArea()->widget(), QPoint(0, 0)).y(), bar->maximum()); };
    EXPECT_GT(target(), grid->height() - viewport->height());
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), target(), 20000);
    QWidget *firstRecent = view->findChild<QWidget *>(recentName);
    EXPECT_TRUE(firstRecent->isVisible());
    EXPECT_TRUE(viewport->rect().contains(firstRecent->mapTo(viewport, QPoint(0, 0))));
}

TEST_F(LearningDashboardViewTest, TheSnapshotWalkTakesTheCatalogueFirstThenSavedDetails)
{
    const catalogue::Lernit inCatalogue = lernit(0);
    catalogue::Lernit::Fields older = inCatalogue.fields();
    older.title = QStringLiteral("An older title");
    ASSERT_TRUE(offline->save(catalogue::Lernit(older)).ok());
    catalogue::Lernit::Fields savedOnly;
    savedOnly.id = 987654;
    savedOnly.title = QStringLiteral("Only saved here");
    ASSERT_TRUE(offline->save(catalogue::Lernit(savedOnly)).ok());
    for (qint64 id : {inCatalogue.id(), qint64(987654), qint64(555555)})
        ASSERT_TRUE(test::await(learningStore->markOpened(id)).ok());

    QSignalSpy published(learningStore.get(), &learning::LearningStore::recordsChanged);
    LearningDashboardView *view = makeView();
    waitForWalk();
    ASSERT_EQ(walked->size(), 1);
    EXPECT_EQ(walked->first().at(0).toInt(), 2);
    EXPECT_EQ(published.count(), 1); // both copies in one write
    EXPECT_EQ(learningStore->record(inCatalogue.id())->lernitSnapshot->title, inCatalogue.title());
    EXPECT_EQ(learningStore->record(987654)->lernitSnapshot->title, QStringLiteral("Only saved here"));
    EXPECT_FALSE(learningStore->record(555555)->lernitSnapshot.has_value());
    // Nothing changed since: the next walk stores nothing.
    EXPECT_EQ(test::await(learner::LearnerLernitSources::storeSnapshots(view->model().sources())), 0);

    // A refused write stores no copy; the store keeps the error and the next walk tries again.
    savedOnly.title = QStringLiteral("Renamed");
    ASSERT_TRUE(offline->refresh(catalogue::Lernit(savedOnly)).ok());
    const QString manifest = learningStore->manifestPath();
    ASSERT_TRUE(QFile::remove(manifest));
    ASSERT_TRUE(QDir().mkpath(manifest));
    EXPECT_EQ(test::await(learner::LearnerLernitSources::storeSnapshots(view->model().sources())), 0);
    EXPECT_EQ(learningStore->record(987654)->lernitSnapshot->title, QStringLiteral("Only saved here"));
    EXPECT_TRUE(learningStore->persistenceError().has_value());
    ASSERT_TRUE(QDir(manifest).removeRecursively());
    EXPECT_EQ(test::await(learner::LearnerLernitSources::storeSnapshots(view->model().sources())), 1);
    EXPECT_EQ(learningStore->record(987654)->lernitSnapshot->title, QStringLiteral("Renamed"));
}

TEST(LearningDashboardTextsTest, ResumeTextsAndTileLabels)
{
    learning::ComponentLearningPosition position;
    struct Case
    {
        learning::LearningPositionKind kind;
        std::optional<double> seconds;
        std::optional<qint64> page;
        QString text;
    };
    const QList<Case> cases {
        {learning::LearningPositionKind::Video, 1.0, std::nullopt, QStringLiteral("Ready to continue")},
        {learning::LearningPositionKind::Video, 75.0, std::nullopt, QStringLiteral("Resume at 1:15")},
        {learning::LearningPositionKind::Video, 3725.0, std::nullopt, QStringLiteral("Resume at 1:02:05")},
        {learning::LearningPositionKind::Video, std::nullopt, std::nullopt, QStringLiteral("Ready to continue")},
        {learning::LearningPositionKind::Document, std::nullopt, 1, QStringLiteral("Ready to continue")},
        {learning::LearningPositionKind::Document, std::nullopt, 2, QStringLiteral("Resume on page 2")},
        {learning::LearningPositionKind::Document, std::nullopt, std::nullopt, QStringLiteral("Ready to continue")},
        {learning::LearningPositionKind::Other, 500.0, 9, QStringLiteral("Ready to continue")},
    };
    for (const Case &item : cases) {
        position.kind = item.kind;
        position.videoResumeSeconds = item.seconds;
        position.documentPage = item.page;
        EXPECT_EQ(LearningDashboardModel::resumeText(position), item.text) << item.text.toStdString();
    }
    using Tile = LearningDashboardModel::Tile;
    EXPECT_EQ(LearningDashboardModel::tileLabel(Tile::Bookmarks, 2), QStringLiteral("Bookmarks"));
    EXPECT_EQ(LearningDashboardModel::tileLabel(Tile::Notes, 0), QStringLiteral("Notes"));
    EXPECT_EQ(LearningDashboardModel::tileLabel(Tile::Viewed, 1), QStringLiteral("Viewed"));
}

} // namespace
