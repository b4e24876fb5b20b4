// The change rules, completion, progress, order and merging of resume positions.

#include "LearningTestSupport.h"
#include "learning/ComponentLearningPosition.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace learning;
using namespace learning::test;

namespace {

const double inf = std::numeric_limits<double>::infinity();
// The padding and the capital are deliberate: a position made from this component must hold the
// type as plain "video".
const catalogue::LernitComponent video = component(QStringLiteral("  Video\n"), QStringLiteral("v1"));
const catalogue::LernitComponent pdf = component(QStringLiteral("PDF"));

// All positions made here share the key course 7, Lernit 120, component 3051, so tests that need
// distinct keys call make themselves. The given time becomes both createdAt and lastOpenedAt.
ComponentLearningPosition fresh(const catalogue::LernitComponent &from, const QDateTime &now)
{
    return ComponentLearningPosition::make({7, 120, 3051}, from, identifier(1), now);
}

} // namespace

TEST(PositionKey, StorageKeyAndOrder)
{
    EXPECT_EQ((LearningPositionKey {7, 120, 3051}.storageKey()), QStringLiteral("7/120/3051"));
    // A missing course is written as a dash, which stays distinct from any numeric id, negative
    // ones included.
    EXPECT_EQ((LearningPositionKey {std::nullopt, 120, 3051}.storageKey()), QStringLiteral("-/120/3051"));
    EXPECT_EQ((LearningPositionKey {-2, -120, 0}.storageKey()), QStringLiteral("-2/-120/0"));

    QList<ComponentLearningPosition> list;
    for (const LearningPositionKey &key :
        {LearningPositionKey {1, 9, 3}, LearningPositionKey {std::nullopt, 2, 5}, LearningPositionKey {1, 10, 3}})
        list.append(ComponentLearningPosition::make(key, pdf, identifier(1), at(1)));
    // The order is that of the text, not of the numbers: 1/10/3 comes before 1/9/3 because the
    // character 1 sorts before 9, and the dash sorts before digits.
    sortByStorageKey(list);
    QStringList order;
    for (const auto &p : list)
        order << p.key().storageKey();
    EXPECT_EQ(order, (QStringList {"-/2/5", "1/10/3", "1/9/3"}));

    const LearningPositionKey key {std::nullopt, 3, 4};
    // A missing course leaves its key out instead of writing null. The expected text can be fixed
    // because QJsonObject keeps its keys sorted.
    EXPECT_EQ(
        QJsonDocument(key.toJson()).toJson(QJsonDocument::Compact), QByteArray(R"({"componentID":4,"lernitID":3})"));
    EXPECT_EQ(*LearningPositionKey::fromJson(key.toJson()), key);
}

TEST(PositionRules, ANewPositionTakesItsKindTypeAndVersionFromTheComponent)
{
    const ComponentLearningPosition p = fresh(video, at(50));
    EXPECT_EQ(p.kind, LearningPositionKind::Video);
    EXPECT_EQ(p.componentType, QStringLiteral("video"));
    EXPECT_EQ(p.contentVersion, QStringLiteral("v1"));
    EXPECT_EQ(p.revision, 0);
    EXPECT_EQ(p.createdAt, at(50));
    EXPECT_EQ(p.lastOpenedAt, at(50));
    EXPECT_FALSE(p.derivedCompletion);

    // Opening it at the same moment with its own version changes nothing.
    ComponentLearningPosition opened = p;
    // False means that neither the version nor the opening time differed, so the revision must not
    // move either.
    EXPECT_FALSE(opened.applyOpened(video, at(50)));
    EXPECT_EQ(opened, p);
}

TEST(PositionRules, TheKindFollowsTheComponentsKindPredicates)
{
    // The type text is "file" in all three components, so only the MIME type or the stream URL can
    // lead to the different kinds.
    catalogue::LernitComponent byMime = component(QStringLiteral("file"));
    byMime.mimeType = QStringLiteral("video/mp4");
    catalogue::LernitComponent byStream = component(QStringLiteral("file"));
    byStream.streamURL = QUrl(QStringLiteral("https://cdn.example/talk/index.m3u8"));
    catalogue::LernitComponent pdfByMime = component(QStringLiteral("file"));
    pdfByMime.mimeType = QStringLiteral("application/pdf");
    EXPECT_EQ(positionKindOf(byMime), LearningPositionKind::Video);
    EXPECT_EQ(positionKindOf(byStream), LearningPositionKind::Video);
    EXPECT_EQ(positionKindOf(pdfByMime), LearningPositionKind::Document);
    EXPECT_EQ(positionKindOf(component(QStringLiteral("Slides"))), LearningPositionKind::Document);
    EXPECT_EQ(positionKindOf(component(QStringLiteral("notebook"))), LearningPositionKind::Other);
}

TEST(PositionRules, VideoReports)
{
    ComponentLearningPosition p = fresh(video, at(0));
    // One report that changes something raises the revision by one, however many fields it sets,
    // and moves both lastOpenedAt and updatedAt.
    ASSERT_TRUE(p.applyVideoProgress(30, 600, at(1)));
    EXPECT_EQ(p.videoResumeSeconds, 30);
    EXPECT_EQ(p.videoFurthestSeconds, 30);
    EXPECT_EQ(p.videoDurationSeconds, 600);
    EXPECT_EQ(p.revision, 1);
    EXPECT_EQ(p.lastOpenedAt, at(1));
    EXPECT_EQ(p.updatedAt, at(1));

    // The same report again is no change at all.
    const ComponentLearningPosition before = p;
    // A later time alone does not count as a change, so updatedAt stays at 1 although this report
    // comes at 2.
    EXPECT_FALSE(p.applyVideoProgress(30, 600, at(2)));
    EXPECT_EQ(p, before);

    // These two reports enclose the completion threshold: 570 of 600 is 95 percent and completes,
    // 569.9 falls just short.
    ASSERT_TRUE(p.applyVideoProgress(569.9, 600, at(3)));
    EXPECT_FALSE(p.derivedCompletion);
    ASSERT_TRUE(p.applyVideoProgress(570, 600, at(4)));
    EXPECT_TRUE(p.derivedCompletion);

    // A report past the end is clamped to the duration it carries, so 700 of 600 is stored as 600.
    ASSERT_TRUE(p.applyVideoProgress(700, 600, at(5)));
    EXPECT_EQ(p.videoResumeSeconds, 600);
    EXPECT_EQ(p.videoFurthestSeconds, 600);

    // Going back moves only the resume point. Progress is taken from the furthest point, 600 of
    // 600, and so stays at 1.0 instead of dropping to 100 of 600.
    ASSERT_TRUE(p.applyVideoProgress(100, 600, at(6)));
    EXPECT_EQ(p.videoResumeSeconds, 100);
    EXPECT_EQ(p.videoFurthestSeconds, 600);
    EXPECT_EQ(p.progressFraction(), 1.0);
    EXPECT_TRUE(p.isComplete());
}

TEST(PositionRules, UnusableVideoNumbersNeverReachThePosition)
{
    ComponentLearningPosition p = fresh(video, at(0));
    // NaN is stored as 0 and the report still counts as a change; it is not refused.
    ASSERT_TRUE(p.applyVideoProgress(std::nan(""), std::nullopt, at(1)));
    EXPECT_EQ(p.videoResumeSeconds, 0);
    EXPECT_FALSE(p.videoDurationSeconds.has_value());

    ASSERT_TRUE(p.applyVideoProgress(40, 600, at(2)));
    // None of these durations may replace the stored 600. Adding the revision makes each report
    // differ from the one before (652, then 653, and so on); a repeated one would return false and
    // stop the test.
    for (double duration : {0.0, -3.0, inf, -inf, std::nan("")}) {
        SCOPED_TRACE(duration);
        // Not clamped by the stored duration either.
        ASSERT_TRUE(p.applyVideoProgress(650.0 + double(p.revision), duration, at(3 + double(p.revision))));
        EXPECT_EQ(p.videoDurationSeconds, 600);
        EXPECT_GT(*p.videoResumeSeconds, 600);
    }
    // The result is left unchecked because -1 already brings the resume point to 0, and the
    // infinities after it lead to the same 0.
    for (double seconds : {-1.0, -inf, inf}) {
        p.applyVideoProgress(seconds, std::nullopt, at(100));
        EXPECT_EQ(p.videoResumeSeconds, 0);
    }
    // JSON has no NaN or infinity and Qt writes null for them, so a null in the bytes would reveal
    // a bad number that got through.
    const QByteArray bytes = QJsonDocument(p.toJson()).toJson(QJsonDocument::Compact);
    EXPECT_FALSE(bytes.contains("null"));
    EXPECT_EQ(*ComponentLearningPosition::fromJson(QJsonDocument::fromJson(bytes).object()), p);
}

TEST(PositionRules, DocumentReports)
{
    ComponentLearningPosition p = fresh(pdf, at(0));
    p.documentPageCount = 10;
    // With a page count but no page report yet, the position counts as being on page 1, and 1 of
    // 10 gives 0.1.
    EXPECT_EQ(p.progressFraction(), 0.1);

    // Pages start at 1, so a reported 0 is raised to 1.
    ASSERT_TRUE(p.applyDocumentPage(0, 10, at(1)));
    EXPECT_EQ(p.documentPage, 1);
    ASSERT_TRUE(p.applyDocumentPage(15, std::nullopt, at(2)));
    EXPECT_EQ(p.documentPage, 15); // no count given: not clamped, count kept
    EXPECT_EQ(p.documentPageCount, 10);
    ComponentLearningPosition q = fresh(pdf, at(0));
    // The count comes with the report here, so page 12 is clamped to 10. That is the last page,
    // which completes the document within the same single revision.
    ASSERT_TRUE(q.applyDocumentPage(12, 10, at(1)));
    EXPECT_EQ(q.documentPage, 10);
    EXPECT_TRUE(q.derivedCompletion);
    EXPECT_EQ(q.revision, 1);

    ComponentLearningPosition r = fresh(pdf, at(0));
    ASSERT_TRUE(r.applyDocumentPage(9, 10, at(1)));
    EXPECT_FALSE(r.derivedCompletion);
    ASSERT_TRUE(r.applyDocumentPage(10, 10, at(2)));
    EXPECT_TRUE(r.derivedCompletion);
    ASSERT_TRUE(r.applyDocumentPage(3, 0, at(3))); // a count below 1 is ignored
    EXPECT_EQ(r.documentPageCount, 10);
    EXPECT_TRUE(r.derivedCompletion); // sticky

    ComponentLearningPosition single = fresh(pdf, at(0));
    // In a document of one page the first page is also the last, so the first report completes it.
    ASSERT_TRUE(single.applyDocumentPage(1, 1, at(1)));
    EXPECT_TRUE(single.derivedCompletion);
}

TEST(PositionRules, ReportsOfTheOtherKindSwitchTheKind)
{
    ComponentLearningPosition p = fresh(pdf, at(0));
    // The report switches the kind even at second 0. With no duration known there is nothing to
    // divide by, hence no fraction.
    ASSERT_TRUE(p.applyVideoProgress(0, std::nullopt, at(1)));
    EXPECT_EQ(p.kind, LearningPositionKind::Video);
    EXPECT_FALSE(p.progressFraction().has_value());
    ASSERT_TRUE(p.applyDocumentPage(1, std::nullopt, at(2)));
    EXPECT_EQ(p.kind, LearningPositionKind::Document);
    const catalogue::LernitComponent other = component(QStringLiteral("link"));
    EXPECT_EQ(fresh(other, at(0)).kind, LearningPositionKind::Other);
    EXPECT_FALSE(fresh(other, at(0)).progressFraction().has_value());
}

TEST(PositionRules, TheLearnersMarkDecidesCompletion)
{
    ComponentLearningPosition p = fresh(video, at(0));
    ASSERT_TRUE(p.applyVideoProgress(600, 600, at(1)));
    // The mark has three states: true and false override the derived completion without altering
    // it, and an empty mark lets the derived value count again, as it does at 4.
    ASSERT_TRUE(p.applyManualCompletion(false, at(2)));
    EXPECT_FALSE(p.isComplete());
    EXPECT_TRUE(p.derivedCompletion);
    EXPECT_EQ(p.lastOpenedAt, at(1)); // the mark is not an opening
    EXPECT_EQ(p.updatedAt, at(2));
    EXPECT_FALSE(p.applyManualCompletion(false, at(3)));
    ASSERT_TRUE(p.applyManualCompletion(std::nullopt, at(4)));
    EXPECT_TRUE(p.isComplete());

    ComponentLearningPosition q = fresh(pdf, at(0));
    // The mark needs no progress behind it: this document is complete without any page report.
    ASSERT_TRUE(q.applyManualCompletion(true, at(1)));
    EXPECT_TRUE(q.isComplete());
    EXPECT_EQ(q.revision, 1);
}

TEST(PositionRules, ANewContentVersionStartsTheProgressOver)
{
    ComponentLearningPosition p = fresh(video, at(0));
    // 590 of 600 is above 95 percent, so derived and manual completion are both set before the
    // version changes, which shows below which of them survives.
    ASSERT_TRUE(p.applyVideoProgress(590, 600, at(1)));
    ASSERT_TRUE(p.applyManualCompletion(true, at(2)));
    const qint64 revision = p.revision;

    catalogue::LernitComponent updated = video;
    updated.version = QStringLiteral("v2");
    ASSERT_TRUE(p.applyOpened(updated, at(10)));
    // Two steps: one for the new version and one for the new opening time. The version change
    // further down happens at an unchanged moment and adds only one.
    EXPECT_EQ(p.revision, revision + 2);
    EXPECT_EQ(p.contentVersion, QStringLiteral("v2"));
    EXPECT_FALSE(p.videoResumeSeconds.has_value());
    EXPECT_FALSE(p.videoFurthestSeconds.has_value());
    EXPECT_FALSE(p.derivedCompletion);
    // The learner's own mark and the known duration outlive the new version; the resume point, the
    // furthest point and the derived completion do not.
    EXPECT_EQ(p.manualCompletion, true);
    EXPECT_EQ(p.videoDurationSeconds, 600);
    EXPECT_EQ(p.lastOpenedAt, at(10));

    // Same version, same moment: nothing; a version gone missing is a change too.
    EXPECT_FALSE(p.applyOpened(updated, at(10)));
    updated.version.reset();
    ASSERT_TRUE(p.applyOpened(updated, at(10)));
    EXPECT_EQ(p.revision, revision + 3);
}

TEST(PositionRules, FreeFormChangesCannotChangeIdentityOrLeaveNumbersAFileCannotHold)
{
    ComponentLearningPosition before = fresh(video, at(0));
    // Gives the restore a usable earlier duration to fall back on.
    before.videoDurationSeconds = 300;
    ComponentLearningPosition p = before;
    p.videoResumeSeconds = std::nan("");
    p.videoFurthestSeconds = -inf;
    p.videoDurationSeconds = inf;
    p.lernitID = 999;
    p.clientID = identifier(9);
    p.createdAt = at(5);
    // Must run after the edits and be given the untouched copy, because key, clientID and
    // createdAt are taken back from it. Unusable seconds become 0, whereas the infinite duration
    // returns to the earlier 300, as 0 would not be a usable duration.
    p.restoreInvariants(before);
    EXPECT_EQ(p.key(), before.key());
    EXPECT_EQ(p.clientID, before.clientID);
    EXPECT_EQ(p.createdAt, before.createdAt);
    EXPECT_EQ(p.videoResumeSeconds, 0);
    EXPECT_EQ(p.videoFurthestSeconds, 0);
    EXPECT_EQ(p.videoDurationSeconds, 300);
}

TEST(PositionRules, DuplicatesAreMergedByRevisionThenDateThenFileOrder)
{
    // Every variant has the same key, so each list holds duplicates of one position; componentType
    // serves only as a label that tells which one was kept.
    auto variant = [](qint64 revision, double updated, const char *type) {
        ComponentLearningPosition p = fresh(pdf, at(0));
        p.revision = revision;
        p.updatedAt = at(updated);
        p.componentType = QString::fromLatin1(type);
        return p;
    };
    // The revision outranks the date: 5 updated at 1 beats 3 updated at 9, whichever comes first
    // in the list.
    EXPECT_EQ(normalisedPositions({variant(3, 9, "a"), variant(5, 1, "b")}).value(0).componentType, "b");
    EXPECT_EQ(normalisedPositions({variant(5, 1, "b"), variant(3, 9, "a")}).value(0).componentType, "b");
    // With equal revisions the later date wins; if that is equal too, the entry that comes first
    // stays.
    EXPECT_EQ(normalisedPositions({variant(4, 1, "a"), variant(4, 2, "b")}).value(0).componentType, "b");
    EXPECT_EQ(normalisedPositions({variant(4, 2, "a"), variant(4, 2, "b")}).value(0).componentType, "a");
    EXPECT_EQ(normalisedPositions({variant(4, 2, "a"), variant(4, 2, "b")}).size(), 1);
}

TEST(PositionRules, JsonFormReadsBackEqualAndRefusesUnknownKinds)
{
    // The fractional times check that milliseconds survive the round trip, since the comparison is
    // for full equality.
    ComponentLearningPosition p = fresh(video, at(1700000000.5));
    p.courseID.reset();
    p.videoResumeSeconds = 12.25;
    p.videoFurthestSeconds = 80;
    p.videoDurationSeconds = 100.5;
    p.documentPage = 3;
    p.documentPageCount = 4;
    p.manualCompletion = false;
    p.deletedAt = at(1700000001.25);
    const QJsonObject json = p.toJson();
    EXPECT_FALSE(json.contains(QStringLiteral("courseID")));
    EXPECT_EQ(*ComponentLearningPosition::fromJson(json), p);

    // An unknown kind is an error and does not fall back to Other.
    QJsonObject unknown = json;
    unknown.insert(QStringLiteral("kind"), QStringLiteral("audio"));
    EXPECT_FALSE(ComponentLearningPosition::fromJson(unknown).ok());
    // A missing derivedCompletion is refused too, not read as false, while the missing courseID
    // above is accepted.
    QJsonObject missing = json;
    missing.remove(QStringLiteral("derivedCompletion"));
    EXPECT_FALSE(ComponentLearningPosition::fromJson(missing).ok());
}
