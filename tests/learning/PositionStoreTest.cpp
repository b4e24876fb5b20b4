// The position store: queries, the write throttle, flushing, failed writes and reset.

#include "LearningTestSupport.h"
#include "learning/LearningPositionStore.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace learning;
using namespace learning::test;

namespace {

using Write = LearningPositionStore::Write;
const catalogue::LernitComponent storeVideo = component(QStringLiteral("video"), QStringLiteral("v1"));
const catalogue::LernitComponent storePdf = component(QStringLiteral("pdf"));
// The parts are course, lernit and component, in that order, and the course may be std::nullopt
// for content opened outside any course. The storage key joins them as text, here "7/120/3051".
const LearningPositionKey videoKey {7, 120, 3051};

} // namespace

// Gives a test its own temporary folder and a clock that stands still until the test advances it.
// With time under control, the expected timestamps can be compared exactly and the write interval
// can be hit to the millisecond.
class PositionStoreTest : public ::testing::Test
{
protected:
    // The store is given the base folder and keeps its file in this folder beneath it. The path is
    // spelled out here so that a test can plant, read or block the file without going through the
    // store.
    QString root() const { return QDir(m_base.path()).filePath(QStringLiteral("VarnelLearning")); }
    QString manifest() const { return QDir(root()).filePath(QStringLiteral("positions.json")); }
    // A further call builds an independent store on the same folder, which loads what earlier ones
    // wrote. Tests use that as a restart, to compare what is held in memory with what reached the
    // file.
    std::unique_ptr<LearningPositionStore> make()
    {
        return std::make_unique<LearningPositionStore>(m_base.path(), m_clock.clock(), sequentialIdentifiers());
    }
    // The resume point of the video as the file holds it (nothing when there is no file).
    std::optional<double> resumeInFile() const
    {
        // Content that is not JSON parses to a null document, which then reads as an empty list
        // and gives nothing. The first entry alone is looked at, so this suits tests that hold a
        // single position.
        const QJsonArray list
            = QJsonDocument::fromJson(readFile(manifest())).object().value(QStringLiteral("positions")).toArray();
        if (list.isEmpty())
            return std::nullopt;
        return list.first().toObject().value(QStringLiteral("videoResumeSeconds")).toDouble();
    }
    // The duration is fixed at 600 seconds. A failed ASSERT inside a helper leaves the helper and
    // not the test, so the calling test runs on after a refused report.
    void report(LearningPositionStore &store, double seconds, Write write = Write::WhenDue)
    {
        ASSERT_TRUE(store.recordVideoProgress(videoKey, storeVideo, write, seconds, 600).ok());
    }

    // Removes the folder with its content when the fixture goes. The stores are locals of the test
    // bodies, so they are destroyed before it.
    QTemporaryDir m_base;
    ManualClock m_clock {QDateTime(QDate(2025, 3, 1), QTime(10, 0), QTimeZone::utc())};
};

// A new store has no previous write to count an interval from, so even a WhenDue report goes
// straight to the file and leaves nothing pending.
TEST_F(PositionStoreTest, AFirstReportCreatesThePositionAndWritesAtOnce)
{
    auto store = make();
    const auto created = store->recordVideoProgress(videoKey, storeVideo, Write::WhenDue, 30, 600);
    ASSERT_TRUE(created.ok());
    EXPECT_EQ(created->videoResumeSeconds, 30);
    EXPECT_EQ(created->videoFurthestSeconds, 30);
    EXPECT_EQ(created->videoDurationSeconds, 600);
    // 30 of 600 seconds is far from the end, so the position does not count as completed by
    // progress.
    EXPECT_FALSE(created->derivedCompletion);
    EXPECT_EQ(created->revision, 1);
    EXPECT_EQ(created->createdAt, m_clock.now());
    EXPECT_EQ(created->updatedAt, m_clock.now());
    EXPECT_EQ(created->lastOpenedAt, m_clock.now());
    EXPECT_EQ(created->clientID, identifier(1));
    EXPECT_EQ(store->position(videoKey), *created);
    EXPECT_FALSE(store->hasUnwrittenChanges());
    EXPECT_EQ(store->lastWriteAt(), m_clock.now());
    EXPECT_EQ(resumeInFile(), 30);
}

// The interval is 5 seconds, counted from the last write and not from the last report. Reports in
// between change the position in memory and mark it pending, while the file keeps the older value.
TEST_F(PositionStoreTest, OrdinaryReportsWriteAtMostOncePerInterval)
{
    auto store = make();
    report(*store, 1); // 10:00:00, written
    // Seconds 1 to 4 report the times 2 to 5. The file stays at 1 throughout, the time written at
    // 10:00:00.
    for (int second = 1; second <= 4; ++second) {
        m_clock.advance(1);
        report(*store, 1 + second);
        EXPECT_TRUE(store->hasUnwrittenChanges());
        EXPECT_EQ(resumeInFile(), 1);
    }
    m_clock.advanceMs(900); // 10:00:04.9
    report(*store, 5.9);
    EXPECT_EQ(resumeInFile(), 1);
    // The limit is inclusive: 4.9 s after the write the report is held back, and at exactly 5.0 s
    // it is written. The time 5.9 therefore never reaches the file, because 6 has replaced it by
    // then.
    m_clock.advanceMs(100); // 10:00:05, exactly 5 s after the write
    report(*store, 6);
    EXPECT_EQ(resumeInFile(), 6);
    EXPECT_FALSE(store->hasUnwrittenChanges());
    EXPECT_EQ(store->position(videoKey)->videoResumeSeconds, 6);
}

TEST_F(PositionStoreTest, ForcedReportsWriteAtOnceAndAnUnchangedForcedReportWritesOnlyWhatIsPending)
{
    auto store = make();
    report(*store, 10);
    m_clock.advance(1);
    report(*store, 11, Write::Now); // a pause, 1 s after the previous write
    EXPECT_EQ(resumeInFile(), 11);

    m_clock.advance(1);
    report(*store, 12);
    EXPECT_TRUE(store->hasUnwrittenChanges());
    m_clock.advance(1);
    report(*store, 12, Write::Now); // the pause repeats the last time: no change, pending written
    EXPECT_EQ(resumeInFile(), 12);
    EXPECT_FALSE(store->hasUnwrittenChanges());
    // The times 10, 11 and 12 made revisions 1, 2 and 3. Repeating 12 wrote the pending change but
    // did not count as a new revision.
    EXPECT_EQ(store->position(videoKey)->revision, 3);

    // Any write would replace this text, so finding it intact afterwards proves that the store
    // left the file alone. The store works from memory here and does not notice that the content
    // changed.
    writeFile(manifest(), "marker");
    report(*store, 12, Write::Now); // nothing pending: nothing written
    EXPECT_EQ(readFile(manifest()), QByteArray("marker"));
}

TEST_F(PositionStoreTest, FlushWritesPendingChangesAndNothingElse)
{
    auto store = make();
    report(*store, 10);
    // The first report was written at once, so nothing is pending and the flush must succeed
    // without touching the planted text.
    writeFile(manifest(), "marker");
    ASSERT_TRUE(store->flush().ok());
    EXPECT_EQ(readFile(manifest()), QByteArray("marker"));

    // One second is inside the write interval, so the report alone stays in memory and it is the
    // flush that brings 11 to the file.
    m_clock.advance(1);
    report(*store, 11);
    ASSERT_TRUE(store->flush().ok());
    EXPECT_EQ(resumeInFile(), 11);
    EXPECT_FALSE(store->hasUnwrittenChanges());
}

// After the step back the last write lies an hour in the future, and the elapsed time is -3600 s.
// Compared plainly with 5 s, that would hold writes back for more than an hour, so a negative
// distance has to count as due.
TEST_F(PositionStoreTest, AClockSetBackDoesNotHoldWritesBack)
{
    auto store = make();
    report(*store, 10);
    m_clock.advance(-3600);
    report(*store, 11);
    EXPECT_FALSE(store->hasUnwrittenChanges());
    EXPECT_EQ(resumeInFile(), 11);
    // The throttle then counts from the write at the new time.
    m_clock.advance(1);
    report(*store, 12);
    EXPECT_TRUE(store->hasUnwrittenChanges());
}

// Two changes are in play: 11 is accepted and pending, 12 is the one whose write fails. The store
// must go back to 11, not to the 10 in the file, and must still know that 11 is unwritten.
TEST_F(PositionStoreTest, AFailedWriteUndoesItsChangeButKeepsEarlierProgressPending)
{
    auto store = make();
    report(*store, 10);
    m_clock.advance(1);
    report(*store, 11); // pending
    ASSERT_TRUE(store->hasUnwrittenChanges());

    // The file has to go first, since a folder cannot be created under a name that a file holds.
    // With the folder there, writing positions.json fails on any platform without changing
    // permissions.
    QFile::remove(manifest());
    ASSERT_TRUE(QDir().mkpath(manifest())); // a folder in the way of the file
    m_clock.advance(1);
    const auto failed = store->recordVideoProgress(videoKey, storeVideo, Write::Now, 12, 600);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().kind(), LearningPersistenceError::Kind::WriteFailed);
    // A failed report is both returned to the caller and published on the store, unlike a failed
    // flush.
    EXPECT_EQ(store->persistenceError(), failed.error());
    EXPECT_EQ(store->position(videoKey)->videoResumeSeconds, 11); // the earlier change stays
    EXPECT_TRUE(store->hasUnwrittenChanges()); // ... and is still to be written

    // With the folder gone the path is free again, and the flush can write the progress that was
    // kept.
    QDir(manifest()).removeRecursively();
    ASSERT_TRUE(store->flush().ok());
    EXPECT_EQ(resumeInFile(), 11);
    EXPECT_FALSE(store->hasUnwrittenChanges());
    EXPECT_EQ(store->persistenceError(), failed.error()); // published until the reset
}

// A flush carries no change of its own, so there is nothing to undo when it fails: 11 stays in
// memory and pending. The error goes to the caller alone, and persistenceError stays empty.
TEST_F(PositionStoreTest, AFailedFlushKeepsChangesPendingAndPublishesNothing)
{
    auto store = make();
    report(*store, 10);
    m_clock.advance(1);
    report(*store, 11);
    QFile::remove(manifest());
    ASSERT_TRUE(QDir().mkpath(manifest()));
    const auto failed = store->flush();
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().kind(), LearningPersistenceError::Kind::WriteFailed);
    EXPECT_TRUE(store->hasUnwrittenChanges());
    EXPECT_FALSE(store->persistenceError().has_value());

    // The same for a forced report that changes nothing but has pending changes to write.
    const auto forced = store->recordVideoProgress(videoKey, storeVideo, Write::Now, 11, 600);
    // The position is already at 11, so this report changes nothing and acts like a flush of the
    // pending change. Its failure is returned but not published either.
    ASSERT_FALSE(forced.ok());
    EXPECT_TRUE(store->hasUnwrittenChanges());
    EXPECT_FALSE(store->persistenceError().has_value());
}

TEST_F(PositionStoreTest, ABlockedStoreRefusesReportsAndFlushesNothing)
{
    // Schema version 2 is one above the version this store writes. Saving over such a file could
    // lose what a newer program put there, so the store blocks writes and the bytes must stay
    // exactly as they are.
    const QByteArray newer = R"({"positions":[],"schemaVersion":2})";
    writeFile(manifest(), newer);
    auto store = make();
    ASSERT_TRUE(store->writesAreBlocked());
    const auto refused = store->recordDocumentPage({std::nullopt, 1, 2}, storePdf, Write::Now, 1, 3);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), LearningPersistenceError::unsupportedSchemaVersion(2, 1));
    // The refused report left nothing pending, so the flush has nothing to do and succeeds even
    // though writes are blocked.
    EXPECT_TRUE(store->flush().ok());
    EXPECT_EQ(readFile(manifest()), newer);
}

TEST_F(PositionStoreTest, NewPositionsAreAppendedAndLoadInKeyOrder)
{
    auto store = make();
    const LearningPositionKey keys[] = {{1, 9, 3}, {std::nullopt, 2, 5}, {1, 10, 3}};
    for (const LearningPositionKey &key : keys)
        ASSERT_TRUE(store->recordDocumentPage(key, storePdf, Write::Now, 2, 5).ok());
    QStringList held, loaded;
    for (const auto &p : store->positions())
        held << p.key().storageKey();
    const auto reloaded = make();
    for (const auto &p : reloaded->positions())
        loaded << p.key().storageKey();
    // In memory the positions keep the order in which they were created. The loaded order is that
    // of the keys as text: "-" sorts before "1", and "1/10/3" before "1/9/3" because the character
    // 1 comes before 9. Comparing the numbers would swap the last two.
    EXPECT_EQ(held, (QStringList {"1/9/3", "-/2/5", "1/10/3"}));
    EXPECT_EQ(loaded, (QStringList {"-/2/5", "1/10/3", "1/9/3"}));
}

TEST_F(PositionStoreTest, MarkHoldsForTheComponentUnderEveryCourseKey)
{
    auto store = make();
    // The first three share lernit 120 and component 1 and differ in the course alone, so a mark
    // on one applies to them all. The other two differ in the component or the lernit and must
    // stay untouched.
    const LearningPositionKey outside {std::nullopt, 120, 1}, course7 {7, 120, 1}, course9 {9, 120, 1},
        otherPart {7, 120, 2}, otherLernit {7, 121, 1};
    for (const LearningPositionKey &key : {outside, course7, otherPart, otherLernit})
        ASSERT_TRUE(store->recordDocumentPage(key, storePdf, Write::Now, 10, 10).ok()); // derived complete

    // Page 10 of 10 has already completed this position, so the test also shows that a mark by
    // hand wins over the completion derived from progress.
    ASSERT_TRUE(store->setManualCompletion(course7, storePdf, Write::Now, false).ok());
    // Opened later under a course it was never opened in: it starts with the learner's mark.
    ASSERT_TRUE(store->recordDocumentPage(course9, storePdf, Write::Now, 10, 10).ok());

    struct Case
    {
        LearningPositionKey key;
        bool complete;
    };
    const QList<Case> cases {
        {outside, false}, {course7, false}, {course9, false}, {otherPart, true}, {otherLernit, true}};
    auto reloaded = make(); // what the file holds
    for (const Case &c : cases) {
        EXPECT_EQ(store->position(c.key)->isComplete(), c.complete) << c.key.storageKey().toStdString();
        EXPECT_EQ(reloaded->position(c.key)->isComplete(), c.complete) << c.key.storageKey().toStdString();
    }

    ASSERT_TRUE(store->setManualCompletion(outside, storePdf, Write::Now, true).ok());
    for (const LearningPositionKey &key : {outside, course7, course9})
        EXPECT_EQ(store->position(key)->manualCompletion, true) << key.storageKey().toStdString();
    // The mark never reached this one: it holds no manual value and is complete through its pages
    // alone.
    EXPECT_FALSE(store->position(otherPart)->manualCompletion);
}

TEST_F(PositionStoreTest, FinishingInOneCourseCompletesTheSameContentEverywhere)
{
    auto store = make();
    // Same component, different version. A position recorded with this copy belongs to other
    // content, although its key differs from the others by no more than the course.
    catalogue::LernitComponent revised = storePdf;
    revised.version = QStringLiteral("revised");
    const LearningPositionKey outside {std::nullopt, 120, 1}, course7 {7, 120, 1}, stale {9, 120, 1};
    // Opened everywhere first, then finished inside course 7 only.
    ASSERT_TRUE(store->recordDocumentPage(outside, storePdf, Write::Now, 2, 10).ok());
    ASSERT_TRUE(store->recordDocumentPage(course7, storePdf, Write::Now, 3, 10).ok());
    ASSERT_TRUE(store->recordDocumentPage(stale, revised, Write::Now, 2, 10).ok());
    // Ten seconds is past the write interval, so the WhenDue report that follows is due.
    m_clock.advance(10);
    ASSERT_TRUE(store->recordDocumentPage(course7, storePdf, Write::WhenDue, 10, 10).ok());
    ASSERT_TRUE(store->flush().ok());

    auto reloaded = make();
    // The live store and the reloaded one must agree, which shows that the completion passed on to
    // the other course was written too and not just held in memory.
    for (LearningPositionStore *s : {store.get(), reloaded.get()}) {
        EXPECT_TRUE(s->position(outside)->isComplete());
        EXPECT_EQ(s->position(outside)->documentPage, 2); // where to resume stays its own
        EXPECT_TRUE(s->position(course7)->isComplete());
        EXPECT_FALSE(s->position(stale)->isComplete()); // other content: its own progress
    }
}

TEST_F(PositionStoreTest, QueriesSkipDeletedPositionsAndSeparateCourses)
{
    auto store = make();
    // Openings run from 10:00:00 for inCourse and 10:00:01 for alone to 10:00:02 for done, tie and
    // unmarked. At 10:00:03 unmarked gets its mark and hidden is created already deleted.
    const LearningPositionKey inCourse {7, 120, 1}, alone {std::nullopt, 120, 2}, done {std::nullopt, 120, 3},
        doneByHand {std::nullopt, 121, 4}, tie {std::nullopt, 123, 7}, unmarked {std::nullopt, 122, 5},
        hidden {std::nullopt, 120, 6};
    ASSERT_TRUE(store->recordDocumentPage(inCourse, storePdf, Write::Now, 2, 10).ok());
    m_clock.advance(1);
    ASSERT_TRUE(store->recordDocumentPage(alone, storePdf, Write::Now, 2, 10).ok());
    m_clock.advance(1);
    ASSERT_TRUE(store->recordDocumentPage(done, storePdf, Write::Now, 10, 10).ok());
    ASSERT_TRUE(store->setManualCompletion(doneByHand, storePdf, Write::Now, true).ok());
    ASSERT_TRUE(store->recordDocumentPage(tie, storePdf, Write::Now, 2, 10).ok());
    ASSERT_TRUE(store->recordDocumentPage(unmarked, storePdf, Write::Now, 10, 10).ok());
    m_clock.advance(1);
    ASSERT_TRUE(store->setManualCompletion(unmarked, storePdf, Write::Now, false).ok());
    // Returning true tells the store that the callback changed the position. Setting deletedAt
    // hides it from the queries but keeps the entry in the list.
    ASSERT_TRUE(store
                    ->update(hidden, storePdf, Write::Now,
                        [](ComponentLearningPosition &p, const QDateTime &now) {
                            p.deletedAt = now;
                            return true;
                        })
                    .ok());

    EXPECT_FALSE(store->position(hidden).has_value());
    EXPECT_EQ(store->positionsForLernit(120, std::nullopt).size(), 2); // alone, done
    ASSERT_EQ(store->positionsForLernit(120, 7).size(), 1);
    EXPECT_EQ(store->positionsForLernit(120, 7).first().key(), inCourse);
    // Six positions are visible and two are complete: done by its pages and doneByHand by its
    // mark. unmarked is on page 10 of 10, but its mark of false outweighs that, and hidden is not
    // counted.
    EXPECT_EQ(store->progressCounts(), (LearningPositionStore::ProgressCounts {6, 2}));

    QList<LearningPositionKey> recent;
    for (const auto &p : store->recent(10))
        recent << p.key();
    // Newest opening first, complete ones left out; "unmarked" and "tie" were opened at the same
    // moment, and the mark made "unmarked" the later update.
    EXPECT_EQ(recent, (QList<LearningPositionKey> {unmarked, tie, alone, inCourse}));
    EXPECT_EQ(store->recent(1).size(), 1);
    EXPECT_TRUE(store->recent(0).isEmpty());
    EXPECT_TRUE(store->recent(-1).isEmpty());

    // A report for the hidden key changes it in place, and it stays hidden.
    ASSERT_TRUE(store->recordDocumentPage(hidden, storePdf, Write::Now, 4, 10).ok());
    EXPECT_FALSE(store->position(hidden).has_value());
    // The list itself includes the deleted entry, so it has one more than the six that are
    // counted. The report reused that entry and added no second one for the key.
    EXPECT_EQ(store->positions().size(), 7);
    auto reloaded = make();
    EXPECT_FALSE(reloaded->position(hidden).has_value());
    EXPECT_EQ(reloaded->progressCounts(), (LearningPositionStore::ProgressCounts {6, 2}));
}

TEST_F(PositionStoreTest, OnlyFiniteNumbersReachTheFile)
{
    auto store = make();
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    ASSERT_TRUE(store->recordVideoProgress(videoKey, storeVideo, Write::Now, nan, nan).ok());
    ASSERT_TRUE(store->recordVideoProgress(videoKey, storeVideo, Write::Now, inf, -inf).ok());
    ASSERT_TRUE(store
                    ->update(videoKey, storeVideo, Write::Now,
                        [&](ComponentLearningPosition &p, const QDateTime &) {
                            // The callback sets the fields directly, past the arguments of
                            // recordVideoProgress, so the store has to clean the result as well.
                            // The finite page number gives the update a real change to save.
                            p.videoFurthestSeconds = nan;
                            p.videoDurationSeconds = inf;
                            p.documentPage = 2;
                            return true;
                        })
                    .ok());
    // Qt writes a number that is not finite as null in JSON, so the word would betray a value that
    // slipped through.
    EXPECT_FALSE(readFile(manifest()).contains("null"));
    auto reloaded = make();
    EXPECT_FALSE(reloaded->persistenceError().has_value());
    // A NaN is not equal even to itself, so this comparison also shows that the positions in
    // memory are free of it.
    EXPECT_EQ(reloaded->positions(), store->positions());
    EXPECT_EQ(reloaded->positions().first().videoFurthestSeconds, 0);
    EXPECT_FALSE(reloaded->positions().first().videoDurationSeconds.has_value());
}

// The lone bracket is not valid JSON. Loading sets the file aside under a positions.corrupt- name,
// publishes the error and goes on with an empty store that accepts reports.
TEST_F(PositionStoreTest, ResetAfterQuarantineEmptiesTheStoreAndKeepsTheCopy)
{
    writeFile(manifest(), "[");
    auto store = make();
    ASSERT_TRUE(store->persistenceError().has_value());
    report(*store, 3);
    m_clock.advance(1);
    report(*store, 4); // pending
    int changes = 0;
    QObject::connect(store.get(), &LearningPositionStore::positionsChanged, [&] { ++changes; });
    ASSERT_TRUE(store->reset().ok());
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(store->positions().isEmpty());
    EXPECT_FALSE(store->persistenceError().has_value());
    EXPECT_FALSE(store->hasUnwrittenChanges());
    // Without a last write there is no interval to wait for, the same state as in a store that has
    // not written yet.
    EXPECT_FALSE(store->lastWriteAt().has_value());
    // The reset removes the new positions.json, written by the first report, and leaves the file
    // that was set aside.
    EXPECT_EQ(filesIn(root()).size(), 1);
    EXPECT_TRUE(filesIn(root()).first().startsWith(QStringLiteral("positions.corrupt-")));
}
