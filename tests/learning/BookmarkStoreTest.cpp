// Anchors, their labels and JSON form, and the bookmark store.

#include "LearningTestSupport.h"
#include "learning/AnchoredBookmarkStore.h"
#include "learning/PlaybackTime.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace learning;
using namespace learning::test;

TEST(PlaybackTime, RoundsHalvesAwayFromZeroAndSwitchesToHoursAtOneHour)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Rounding comes before the choice of format: 3599.5 becomes 3600 and so reads 1:00:00, while
    // 3599.4 stays at 59:59. For 100000 the parts are 27 hours (97200), 46 minutes (2760) and 40
    // seconds. Negative values and NaN read as zero, and values too large to show as a time give
    // dashes.
    const struct
    {
        double seconds;
        const char *text;
    } cases[] = {
        {0, "0:00"},
        {0.4, "0:00"},
        {0.5, "0:01"},
        {7, "0:07"},
        {59.5, "1:00"},
        {754.2, "12:34"},
        {3599.4, "59:59"},
        {3599.5, "1:00:00"},
        {3723, "1:02:03"},
        {100000, "27:46:40"},
        {-5, "0:00"},
        {-0.7, "0:00"},
        {std::nan(""), "0:00"},
        {-inf, "0:00"},
        {inf, "--:--"},
        {1e300, "--:--"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatPlaybackTime(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

TEST(LearningAnchor, LabelsAndJsonForms)
{
    const struct
    {
        LearningAnchor anchor;
        const char *title;
        const char *json;
    } cases[] = {
        {LearningAnchor::lernit(), "Whole Lernit", R"({"lernit":{}})"},
        {LearningAnchor::component(3051), "This item", R"({"component":{"id":3051}})"},
        {LearningAnchor::videoTimestamp(3051, 754.2), "At 12:34",
            R"({"videoTimestamp":{"componentID":3051,"seconds":754.2}})"},
        {LearningAnchor::documentPage(3051, 12), "Page 12", R"({"documentPage":{"componentID":3051,"page":12}})"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.anchor.title(), QString::fromLatin1(c.title));
        // The text is compared byte for byte, which works because QJsonObject keeps its keys
        // sorted: componentID comes before page and seconds.
        EXPECT_EQ(QJsonDocument(c.anchor.toJson()).toJson(QJsonDocument::Compact), QByteArray(c.json));
        const auto read = LearningAnchor::fromJson(QJsonDocument::fromJson(c.json).object());
        // This must stop the test on failure, since the next line reads the value out of the
        // result.
        ASSERT_TRUE(read.ok()) << c.json;
        EXPECT_EQ(*read, c.anchor);
    }
}

TEST(LearningAnchor, ReadingNeedsExactlyOneRecognisedKey)
{
    // No key, two known keys and one unknown key are all refused with the same error, so the
    // reader counts the keys it knows and wants exactly one.
    for (const char *bad :
        {R"({})", R"({"component":{"id":1},"documentPage":{"componentID":1,"page":2}})", R"({"other":{"id":1}})"}) {
        const auto read = LearningAnchor::fromJson(QJsonDocument::fromJson(bad).object());
        ASSERT_FALSE(read.ok()) << bad;
        EXPECT_EQ(read.error().kind, core::DecodeError::Kind::TypeMismatch);
        EXPECT_EQ(read.error().description, QStringLiteral("Invalid number of keys found, expected one."));
    }
    // The unknown key "note" is not counted, so one known key is still found and the anchor is
    // read.
    const auto extra = LearningAnchor::fromJson(QJsonDocument::fromJson(R"({"component":{"id":4},"note":1})").object());
    ASSERT_TRUE(extra.ok());
    EXPECT_EQ(*extra, LearningAnchor::component(4));
    // Here the key is right but its content is not: a missing field, a string for a number, a
    // fraction for an id, and null in place of an object.
    for (const char *bad : {R"({"videoTimestamp":{"componentID":1}})",
             R"({"documentPage":{"componentID":1,"page":"2"}})", R"({"component":{"id":1.5}})", R"({"lernit":null})"})
        EXPECT_FALSE(LearningAnchor::fromJson(QJsonDocument::fromJson(bad).object()).ok()) << bad;
}

TEST(LearningAnchor, EqualityIsExactAndMinusZeroHashesLikeZero)
{
    // Both moments are labelled 12:34, yet they are different places. Equality uses the stored
    // seconds, not the rounded text.
    EXPECT_NE(LearningAnchor::videoTimestamp(1, 754.2), LearningAnchor::videoTimestamp(1, 754.0));
    EXPECT_NE(LearningAnchor::component(1), LearningAnchor::documentPage(1, 0));
    EXPECT_EQ(LearningAnchor::videoTimestamp(1, -0.0), LearningAnchor::videoTimestamp(1, 0.0));
    // The two zeros compare equal but differ in their bits. Equal anchors must hash alike, or a
    // QHash or QSet could miss one when asked for the other.
    EXPECT_EQ(qHash(LearningAnchor::videoTimestamp(1, -0.0)), qHash(LearningAnchor::videoTimestamp(1, 0.0)));
}

// The stores a test makes share one temporary folder and one clock that moves only when told to. A
// second make() therefore acts as a restart of the app: it reads what the first store wrote, and
// times can be compared exactly.
class BookmarkStoreTest : public ::testing::Test
{
protected:
    QString root() const { return QDir(m_base.path()).filePath(QStringLiteral("VarnelLearning")); }
    QString manifest() const { return QDir(root()).filePath(QStringLiteral("bookmarks.json")); }
    std::unique_ptr<AnchoredBookmarkStore> make()
    {
        return std::make_unique<AnchoredBookmarkStore>(m_base.path(), m_clock.clock(), sequentialIdentifiers());
    }
    // Toggles a bookmark the way the study viewer does.
    void toggle(AnchoredBookmarkStore &store, std::optional<qint64> courseID, const LearningAnchor &anchor)
    {
        // The lookup passes over deleted bookmarks, so a place whose bookmark was removed gets a
        // new one. The lernit is 120 in each call, and the titles and version matter only when
        // adding.
        if (std::optional<AnchoredBookmark> existing = store.bookmark(courseID, 120, anchor)) {
            ASSERT_TRUE(store.deleteBookmark(existing->clientID).ok());
        } else {
            ASSERT_TRUE(store
                            .addBookmark(courseID, 120, anchor, QStringLiteral("Linear Maps"),
                                QStringLiteral("Lecture"), QStringLiteral("v2"))
                            .ok());
        }
    }

    QTemporaryDir m_base;
    ManualClock m_clock;
};

TEST_F(BookmarkStoreTest, TogglingTwiceMarksDeletedAndAThirdToggleAddsANewBookmark)
{
    auto store = make();
    const LearningAnchor place = LearningAnchor::videoTimestamp(3051, 754.2);
    int changes = 0;
    // Counts the signals, so the end of the test can tell whether each change was announced once.
    QObject::connect(store.get(), &AnchoredBookmarkStore::bookmarksChanged, [&] { ++changes; });

    toggle(*store, 7, place);
    ASSERT_EQ(store->bookmarks().size(), 1);
    const AnchoredBookmark first = store->bookmarks().first();
    EXPECT_EQ(first.revision, 0);
    EXPECT_EQ(first.createdAt, m_clock.now());
    EXPECT_EQ(first.updatedAt, m_clock.now());
    EXPECT_EQ(first.note, QString());
    EXPECT_EQ(first.clientID, identifier(1));

    m_clock.advance(30);
    toggle(*store, 7, place);
    // The list still holds one entry: deleting marks the bookmark and raises its revision from 0
    // to 1, but does not take it out.
    ASSERT_EQ(store->bookmarks().size(), 1);
    const AnchoredBookmark removed = store->bookmarks().first();
    EXPECT_EQ(removed.revision, 1);
    EXPECT_EQ(removed.deletedAt, m_clock.now());
    EXPECT_EQ(removed.updatedAt, m_clock.now());
    EXPECT_TRUE(store->activeBookmarks().isEmpty());
    // A new store reads the file afresh, so this shows that the deletion, with its mark and times,
    // had already been written.
    EXPECT_EQ(make()->bookmarks(), store->bookmarks());

    toggle(*store, 7, place);
    ASSERT_EQ(store->bookmarks().size(), 2);
    // The removed entry is not brought back to life. The new bookmark has its own identifier and
    // goes to the end of the list.
    EXPECT_EQ(store->bookmarks().last().clientID, identifier(2));
    EXPECT_EQ(store->activeBookmarks().size(), 1);
    // Adding, deleting and adding again give one signal each.
    EXPECT_EQ(changes, 3);
}

TEST_F(BookmarkStoreTest, DeletingAnUnknownOrRemovedBookmarkWritesNothing)
{
    auto store = make();
    const auto added = store->addBookmark(
        std::nullopt, 120, LearningAnchor::component(9), QStringLiteral("L"), std::nullopt, std::nullopt);
    ASSERT_TRUE(added.ok());
    ASSERT_TRUE(store->deleteBookmark(added->clientID).ok());
    // Any later write would replace this marker.
    writeFile(manifest(), "marker");
    // A repeated delete and an unknown identifier both count as success, because the bookmark is
    // already not live. The file must keep the marker.
    EXPECT_TRUE(store->deleteBookmark(added->clientID).ok());
    EXPECT_TRUE(store->deleteBookmark(identifier(99)).ok());
    EXPECT_EQ(readFile(manifest()), QByteArray("marker"));
    EXPECT_FALSE(store->persistenceError().has_value());
}

TEST_F(BookmarkStoreTest, LookupComparesCourseLernitAndPlaceExactly)
{
    auto store = make();
    ASSERT_TRUE(store
                    ->addBookmark(7, 120, LearningAnchor::videoTimestamp(3051, 754.0), QStringLiteral("L"),
                        std::nullopt, std::nullopt)
                    .ok());
    EXPECT_TRUE(store->bookmark(7, 120, LearningAnchor::videoTimestamp(3051, 754.0)).has_value());
    // The two moments are 0.2 seconds apart, and the lookup allows no tolerance.
    EXPECT_FALSE(store->bookmark(7, 120, LearningAnchor::videoTimestamp(3051, 754.2)).has_value());
    EXPECT_FALSE(store->bookmark(8, 120, LearningAnchor::videoTimestamp(3051, 754.0)).has_value());
    // No course is a value of its own here, not a wildcard that matches course 7.
    EXPECT_FALSE(store->bookmark(std::nullopt, 120, LearningAnchor::videoTimestamp(3051, 754.0)).has_value());
    EXPECT_FALSE(store->bookmark(7, 121, LearningAnchor::videoTimestamp(3051, 754.0)).has_value());

    // Adding at a place that already has a live bookmark gives that one and writes nothing.
    writeFile(manifest(), "marker");
    const auto again = store->addBookmark(
        7, 120, LearningAnchor::videoTimestamp(3051, 754.0), QStringLiteral("X"), std::nullopt, std::nullopt);
    ASSERT_TRUE(again.ok());
    // The title is still "L", so the "X" given with the second add was ignored and did not rename
    // the bookmark.
    EXPECT_EQ(again->lernitTitle, QStringLiteral("L"));
    EXPECT_EQ(readFile(manifest()), QByteArray("marker"));
}

TEST_F(BookmarkStoreTest, TwoLiveBookmarksAtOnePlaceAreKeptAndTheNewerIsToggled)
{
    // A and B are live at the same page, and C between them is deleted. None has a course, so a
    // lookup for them must pass nullopt. The file order A, C, B differs from the newest-first
    // order, which lets the test tell the two apart.
    const QByteArray file
        = R"({"bookmarks":[)"
          R"({"anchor":{"documentPage":{"componentID":5,"page":3}},"clientID":"00000000-0000-4000-8000-00000000000A","createdAt":100,"lernitID":120,"lernitTitle":"A","note":"","revision":0,"updatedAt":100},)"
          R"({"anchor":{"lernit":{}},"clientID":"00000000-0000-4000-8000-00000000000C","createdAt":150,"lernitID":120,"lernitTitle":"C","note":"kept","revision":1,"updatedAt":160,"deletedAt":160},)"
          R"({"anchor":{"documentPage":{"componentID":5,"page":3}},"clientID":"00000000-0000-4000-8000-00000000000B","createdAt":200,"lernitID":120,"lernitTitle":"B","note":"","revision":0,"updatedAt":200})"
          R"(],"schemaVersion":1})";
    writeFile(manifest(), file);
    auto store = make();
    ASSERT_FALSE(store->persistenceError().has_value());
    ASSERT_EQ(store->bookmarks().size(), 3);
    // The note of a deleted bookmark is read and kept like the others.
    EXPECT_EQ(store->bookmarks().at(1).note, QStringLiteral("kept"));
    const QList<AnchoredBookmark> active = store->activeBookmarks();
    ASSERT_EQ(active.size(), 2);
    // Active bookmarks leave out C and come newest first: B was created at 200 and A at 100.
    EXPECT_EQ(active.at(0).lernitTitle, QStringLiteral("B"));
    EXPECT_EQ(active.at(1).lernitTitle, QStringLiteral("A"));

    // Of the two live matches the lookup picks B, the newer one. It is at index 2, so that entry
    // becomes deleted while A at index 0 stays live.
    toggle(*store, std::nullopt, LearningAnchor::documentPage(5, 3));
    EXPECT_TRUE(store->bookmarks().at(0).isLive());
    EXPECT_FALSE(store->bookmarks().at(2).isLive());
    // Written in the order held, nothing merged.
    auto reloaded = make();
    EXPECT_EQ(reloaded->bookmarks(), store->bookmarks());
    EXPECT_EQ(reloaded->bookmarks().at(2).lernitTitle, QStringLiteral("B"));
}

TEST_F(BookmarkStoreTest, EveryFieldSurvivesTheFile)
{
    auto store = make();
    ASSERT_TRUE(store
                    ->addBookmark(std::nullopt, 1, LearningAnchor::lernit(), QStringLiteral("Ünïcode “title”"),
                        std::nullopt, std::nullopt)
                    .ok());
    // The step is not a whole second, so the second bookmark's times have a fraction that must
    // survive the file.
    m_clock.advanceMs(1234);
    ASSERT_TRUE(store
                    ->addBookmark(-4, 2, LearningAnchor::videoTimestamp(77, 0.125), QStringLiteral("T"),
                        QStringLiteral("Component / slides"), QStringLiteral("2024-01"))
                    .ok());
    m_clock.advanceMs(1);
    // Deleting the second bookmark fills its deletion time too, so between them the two entries
    // cover optional fields both set and unset.
    ASSERT_TRUE(store->deleteBookmark(store->bookmarks().at(1).clientID).ok());
    EXPECT_EQ(make()->bookmarks(), store->bookmarks());

    const QJsonObject written = QJsonDocument::fromJson(readFile(manifest())).object();
    const QJsonObject first = written.value(QStringLiteral("bookmarks")).toArray().at(0).toObject();
    // Optional fields holding nothing are left out, never written as null.
    EXPECT_EQ(first.keys(),
        (QStringList {"anchor", "clientID", "createdAt", "lernitID", "lernitTitle", "note", "revision", "updatedAt"}));
    // Times are written as seconds since 1970. The clock had not moved when the first bookmark was
    // added, so its starting value appears here.
    EXPECT_EQ(first.value(QStringLiteral("createdAt")).toDouble(), 1700000000.0);
}

TEST_F(BookmarkStoreTest, AVideoMomentThatIsNoNumberIsRefusedBeforeAnythingChanges)
{
    auto store = make();
    // JSON has no way to write NaN or infinity, and Qt would put null in the file, which could not
    // be read back as a moment. The store has to refuse such an anchor before it changes its list.
    for (double seconds : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        const auto refused = store->addBookmark(std::nullopt, 1, LearningAnchor::videoTimestamp(2, seconds),
            QStringLiteral("T"), std::nullopt, std::nullopt);
        ASSERT_FALSE(refused.ok());
        // The error is reported as a failed write, although no file was touched.
        EXPECT_EQ(refused.error().kind(), LearningPersistenceError::Kind::WriteFailed);
    }
    EXPECT_TRUE(store->bookmarks().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(manifest()));
    // The refusal goes to the caller alone. It is not kept as the store's own error, since what is
    // stored is still in order.
    EXPECT_FALSE(store->persistenceError().has_value());
}

TEST_F(BookmarkStoreTest, ResetDeletesTheFileButKeepsQuarantinedCopies)
{
    // This text is not valid JSON, so the new store sets the file aside under another name, starts
    // empty and reports the error.
    writeFile(manifest(), "{broken");
    auto store = make();
    ASSERT_TRUE(store->persistenceError().has_value());
    // The store still accepts changes after the damaged file, and this add writes a new manifest
    // for reset() to delete.
    ASSERT_TRUE(store
                    ->addBookmark(
                        std::nullopt, 1, LearningAnchor::component(1), QStringLiteral("T"), std::nullopt, std::nullopt)
                    .ok());
    ASSERT_TRUE(store->reset().ok());
    EXPECT_TRUE(store->bookmarks().isEmpty());
    EXPECT_FALSE(store->persistenceError().has_value());
    // Only the copy set aside is left. Its name carries the clock's time in milliseconds,
    // 1700000000 seconds times 1000.
    EXPECT_EQ(filesIn(root()), QStringList {QStringLiteral("bookmarks.corrupt-1700000000000.json")});
}
