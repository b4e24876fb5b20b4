// What the study viewer writes to the learner's records, against the real stores and their files
// in a temporary folder.

#include "study/viewer/StudyRecords.h"

#include "StudyViewerFixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

namespace {

using learning::LearningAnchor;
using Report = study::StudyRecords::Report;

// Drives StudyRecords against the fixture's position and bookmark stores and checks both what is
// in memory and what has reached the disk. A recorded time or page becomes the saved place of its
// component, and that place supplies the anchor for bookmarks and the completion derived from it.
// Memory changes at once, while the file may lag behind until a pause, a mark, an opening or a
// flush. The clock stands still unless a test advances it, which makes the write interval and the
// time stamps exact.
catalogue::LernitComponent makeRecordsComponent(qint64 id, const QString &type, std::optional<QString> version = {})
{
    catalogue::LernitComponent component;
    component.id = id;
    component.type = type;
    component.title = QStringLiteral("Part ") + QString::number(id);
    component.version = std::move(version);
    return component;
}

study::ComponentStudyContext makeContext()
{
    study::ComponentStudyContext context;
    context.lernitID = 120;
    context.lernitTitle = QStringLiteral("Entropy and Information");
    context.courseID = 7;
    context.orderedComponents = {makeRecordsComponent(1, QStringLiteral("video")), makeRecordsComponent(2, QStringLiteral("pdf"))};
    return context;
}

// Adds a reader for the positions file, so a test can tell a place that is merely held in memory
// from one already written.
class StudyRecordsTest : public studytest::StudyViewerFixture
{
protected:
    // The positions as written to disk, by component id.
    QMap<qint64, QJsonObject> positionsOnDisk() const
    {
        QFile file(folder.path() + QStringLiteral("/data/VarnelLearning/positions.json"));
        QMap<qint64, QJsonObject> byComponent;
        // A file not yet written gives an empty map, so a lookup finds an empty object and
        // contains() is false.
        if (!file.open(QIODevice::ReadOnly))
            return byComponent;
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        for (const QJsonValue &value : root.value(QStringLiteral("positions")).toArray())
            byComponent.insert(value[QStringLiteral("componentID")].toInteger(), value.toObject());
        return byComponent;
    }

    study::StudyRecords records {environment()};
    // Optional because most calls take the context that way; recordOpened needs it unwrapped. The
    // two components below repeat the ids of its study order.
    std::optional<study::ComponentStudyContext> context = makeContext();
    catalogue::LernitComponent video = makeRecordsComponent(1, QStringLiteral("video"));
    catalogue::LernitComponent pdf = makeRecordsComponent(2, QStringLiteral("pdf"));
};

// A video needs more than one second before its time becomes the anchor: 0.8 and 1.0 still give
// the whole component, 1.5 gives the timestamp. Pages have no such threshold, so page 1 is already
// an anchor of its own. With nothing saved, both kinds fall back to the component.
TEST_F(StudyRecordsTest, AnchorFollowsTheSavedPlace)
{
    struct Case
    {
        std::optional<double> videoSeconds;
        std::optional<qint64> page;
        bool isVideo;
        LearningAnchor expected;
    };
    const QList<Case> cases {
        {0.8, {}, true, LearningAnchor::component(1)},
        {1.0, {}, true, LearningAnchor::component(1)},
        {1.5, {}, true, LearningAnchor::videoTimestamp(1, 1.5)},
        {{}, {}, true, LearningAnchor::component(1)},
        {{}, 1, false, LearningAnchor::documentPage(2, 1)},
        {{}, 4, false, LearningAnchor::documentPage(2, 4)},
        {{}, {}, false, LearningAnchor::component(2)},
    };
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        // Each case starts from its own empty positions file.
        positions = std::make_unique<learning::LearningPositionStore>(
            QString(folder.path() + QStringLiteral("/case") + QString::number(i)));
        // Must be made after the store is replaced, since environment() hands over the store that
        // is current at the call. The fixture's own records object was built before the swap and
        // stays out of this test.
        study::StudyRecords fresh {environment()};
        if (c.videoSeconds)
            fresh.recordVideoPosition(context, video, *c.videoSeconds, 100, Report::Pause);
        if (c.page)
            fresh.recordDocumentPage(context, pdf, *c.page, 12);
        EXPECT_EQ(fresh.currentAnchor(context, c.isVideo ? video : pdf), c.expected)
            << "seconds " << c.videoSeconds.value_or(-1) << " page " << c.page.value_or(-1);
    }
}

// Without a context there is no lernit to file a record under, so the calls leave both stores
// empty and the two queries answer false.
TEST_F(StudyRecordsTest, NothingWithoutAContext)
{
    records.recordVideoPosition(std::nullopt, video, 30, 100, Report::Pause);
    records.toggleBookmark(std::nullopt, video);
    records.setCompleted(std::nullopt, video, false);
    records.recordDocumentPage(std::nullopt, pdf, 3, 12);
    EXPECT_TRUE(positions->positions().isEmpty());
    EXPECT_TRUE(bookmarks->bookmarks().isEmpty());
    EXPECT_FALSE(records.isBookmarkSet(std::nullopt, video));
    EXPECT_FALSE(records.isCompletionShown(std::nullopt, video));
}

TEST_F(StudyRecordsTest, ToggleAddsThenRemovesTheSameBookmark)
{
    // Gives the bookmark its anchor: the toggle takes no time of its own and uses the saved place,
    // with the fraction of 40.25 kept.
    records.recordVideoPosition(context, video, 40.25, 100, Report::Pause);
    records.toggleBookmark(context, video);
    ASSERT_EQ(bookmarks->activeBookmarks().size(), 1);
    const learning::AnchoredBookmark added = bookmarks->activeBookmarks().first();
    EXPECT_EQ(added.anchor, LearningAnchor::videoTimestamp(1, 40.25));
    EXPECT_EQ(added.courseID, 7);
    EXPECT_EQ(added.lernitID, 120);
    EXPECT_EQ(added.lernitTitle, QStringLiteral("Entropy and Information"));
    EXPECT_EQ(added.componentTitle, QStringLiteral("Part 1"));
    EXPECT_EQ(added.note, QString());
    EXPECT_EQ(added.revision, 0);
    // Exact equality works because the clock has not moved since the toggle.
    EXPECT_EQ(added.createdAt, *clock);
    EXPECT_EQ(added.updatedAt, *clock);
    EXPECT_TRUE(records.isBookmarkSet(context, video));

    // The saved place is still 40.25, so the toggle meets its own bookmark and removes it.
    records.toggleBookmark(context, video);
    EXPECT_TRUE(bookmarks->activeBookmarks().isEmpty());
    EXPECT_FALSE(records.isBookmarkSet(context, video));
    ASSERT_EQ(bookmarks->bookmarks().size(), 1); // removal only marks it deleted
    EXPECT_TRUE(bookmarks->bookmarks().first().deletedAt);
}

// The toggle looks for a bookmark at the present place, not for one anywhere in the component. At
// 41 the bookmark from 40 does not match, so a second one is added and the first stays.
TEST_F(StudyRecordsTest, PlayingOnThenTappingAddsASecondBookmark)
{
    records.recordVideoPosition(context, video, 40, 100, Report::Pause);
    records.toggleBookmark(context, video);
    records.recordVideoPosition(context, video, 41, 100, Report::Progress);
    records.toggleBookmark(context, video);
    ASSERT_EQ(bookmarks->activeBookmarks().size(), 2);
    EXPECT_TRUE(bookmarks->bookmark(7, 120, LearningAnchor::videoTimestamp(1, 40)));
    EXPECT_TRUE(bookmarks->bookmark(7, 120, LearningAnchor::videoTimestamp(1, 41)));
}

// The learner's own mark outranks what the pages say. Reaching page 12 of 12 derives completion,
// and that stays recorded even while a manual false hides it.
TEST_F(StudyRecordsTest, ManualFalseBeatsDerivedCompletion)
{
    records.recordDocumentPage(context, pdf, 12, 12);
    ASSERT_TRUE(records.isCompletionShown(context, pdf));
    // The last argument is the state now shown, and the call stores its opposite: true here saves
    // a manual false, and the false further down saves a manual true.
    records.setCompleted(context, pdf, true);
    const auto saved = records.savedPosition(context, pdf);
    ASSERT_TRUE(saved);
    // Compares with false instead of testing for emptiness, because an unset mark would let the
    // derived completion through.
    EXPECT_EQ(saved->manualCompletion, false);
    EXPECT_TRUE(saved->derivedCompletion);
    EXPECT_FALSE(records.isCompletionShown(context, pdf));
    // The mark is written at once.
    EXPECT_EQ(positionsOnDisk().value(2).value(QStringLiteral("manualCompletion")), QJsonValue(false));

    records.setCompleted(context, pdf, false);
    EXPECT_TRUE(records.isCompletionShown(context, pdf));
}

// NaN and both infinities leave no position behind, so no resume place can come from them. An
// unusable duration costs just the duration.
TEST_F(StudyRecordsTest, TimesThatAreNoNumbersAreDropped)
{
    for (double seconds : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
             -std::numeric_limits<double>::infinity()})
        records.recordVideoPosition(context, video, seconds, 100, Report::Pause);
    EXPECT_TRUE(positions->positions().isEmpty());

    // A duration that is no number is left out; the time still counts.
    records.recordVideoPosition(context, video, 12, std::numeric_limits<double>::quiet_NaN(), Report::Pause);
    const auto saved = records.savedPosition(context, video);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->videoResumeSeconds, 12);
    EXPECT_FALSE(saved->videoDurationSeconds);
}

// Pages count from 1 to the page count, here 12. The values 0 and 13 lie just outside either end,
// and -3 is well below.
TEST_F(StudyRecordsTest, PagesOutsideTheDocumentAreDropped)
{
    records.recordDocumentPage(context, pdf, 0, 12);
    records.recordDocumentPage(context, pdf, 13, 12);
    records.recordDocumentPage(context, pdf, -3, 12);
    EXPECT_TRUE(positions->positions().isEmpty());
}

// Follows the file over three seconds. Page 2 goes out at once, page 3 a second later stays in
// memory, and so does the video's progress at 30. The pause at 31 then writes without waiting, and
// page 5, a second after that, needs the flush.
TEST_F(StudyRecordsTest, ProgressWaitsForTheIntervalPausesAndFlushesWriteAtOnce)
{
    records.recordDocumentPage(context, pdf, 2, 12); // the first write of the run goes out
    ASSERT_EQ(positionsOnDisk().value(2).value(QStringLiteral("documentPage")).toInteger(), 2);

    advanceClock(1000);
    records.recordDocumentPage(context, pdf, 3, 12);
    EXPECT_EQ(positionsOnDisk().value(2).value(QStringLiteral("documentPage")).toInteger(), 2);
    EXPECT_EQ(records.currentAnchor(context, pdf), LearningAnchor::documentPage(2, 3)); // memory is current

    advanceClock(1000);
    records.recordVideoPosition(context, video, 30, 100, Report::Progress);
    // Two seconds after the first write the interval is still running, so the video has no entry
    // in the file.
    EXPECT_FALSE(positionsOnDisk().contains(1));
    records.recordVideoPosition(context, video, 31, 100, Report::Pause);
    EXPECT_EQ(positionsOnDisk().value(1).value(QStringLiteral("videoResumeSeconds")).toDouble(), 31);

    advanceClock(1000);
    records.recordDocumentPage(context, pdf, 5, 12);
    // The file has page 3, which was pending before the video's pause; page 5 is still waiting.
    EXPECT_EQ(positionsOnDisk().value(2).value(QStringLiteral("documentPage")).toInteger(), 3);
    records.flush();
    EXPECT_EQ(positionsOnDisk().value(2).value(QStringLiteral("documentPage")).toInteger(), 5);
}

// An opening skips the write interval, as the record one second after the page write shows.
// Opening the same component id with another content version keeps neither the old page 12 nor the
// completion derived from it, since both describe content that has been replaced.
TEST_F(StudyRecordsTest, OpeningRecordIsWrittenAtOnceAndANewVersionStartsOver)
{
    records.recordDocumentPage(context, pdf, 12, 12);
    advanceClock(1000);
    records.recordOpened(*context, pdf);
    // The file stores the time as seconds since the epoch with a fraction, hence the division by
    // 1000.0: here 1800000001.
    EXPECT_EQ(positionsOnDisk().value(2).value(QStringLiteral("lastOpenedAt")).toDouble(),
        clock->toMSecsSinceEpoch() / 1000.0);

    // Same id as the pdf above, which has no version; the version is what differs.
    const catalogue::LernitComponent revised = makeRecordsComponent(2, QStringLiteral("pdf"), QStringLiteral("v2"));
    advanceClock(1000);
    records.recordOpened(*context, revised);
    const auto saved = records.savedPosition(context, revised);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->contentVersion, QStringLiteral("v2"));
    EXPECT_FALSE(saved->documentPage);
    EXPECT_FALSE(saved->derivedCompletion);
}

} // namespace
