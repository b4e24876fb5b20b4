/*
 * Exercises the on-disk cache of featured lists: what a save writes, which files a load refuses,
 * when a payload stops being fresh and what a clear removes. The fixture gives each test its own
 * temporary folder with one cache in it. Tests either go through save and load, or put raw text at
 * the cache's path to reach states that a save does not produce.
 */
#include "catalogue/FeaturedCache.h"

#include "JsonText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace catalogue;

namespace {

const QDateTime fetchedAt(QDate(2025, 3, 1), QTime(8, 30), QTimeZone::utc());

class FeaturedCacheTest : public ::testing::Test
{
protected:
    // An ASSERT here leaves only this helper, so a failed open is reported but the calling test
    // runs on.
    void write(const QByteArray &bytes)
    {
        QFile file(cache.filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(savedForThisHost(bytes));
    }

    // Must be declared before the cache, whose initializer reads the folder's path.
    QTemporaryDir folder;
    FeaturedCache cache {FeaturedCache::defaultFreshnessInterval, folder.path()};
};

} // namespace

TEST_F(FeaturedCacheTest, SavedPayloadReadsBackEqual)
{
    EXPECT_EQ(cache.filePath(), QDir(folder.path()).filePath(QStringLiteral("varnel-featured.json")));
    FeaturedCachePayload payload;
    payload.fetchedAt = fetchedAt;
    payload.lernits = {Lernit(Lernit::Fields {.id = 3, .title = QStringLiteral("<i>Three</i>")})};
    payload.courses = {VarnelCourse(VarnelCourse::Fields {.id = 8, .chapterCount = 2})};
    cache.save(payload);
    EXPECT_EQ(cache.load(), payload);
    QFile file(cache.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject written = jsonValue(file.readAll().constData()).toObject();
    // QJsonObject returns its keys sorted, so this list is alphabetical whatever order the members
    // were written in.
    EXPECT_EQ(written.keys(), (QStringList {"courses", "fetchedAt", "lernits", "platformHost"}));
    EXPECT_EQ(written.value("fetchedAt").toString(), QStringLiteral("2025-03-01T08:30:00Z"));
}

TEST_F(FeaturedCacheTest, EveryMemberIsRequiredAndDatesHaveNoFraction)
{
    const char *files[] = {
        R"({"fetchedAt":"2025-03-01T08:30:00Z","lernits":[]})",
        R"({"fetchedAt":"2025-03-01T08:30:00Z","courses":[]})",
        R"({"lernits":[],"courses":[]})",
        R"({"fetchedAt":"2025-03-01T08:30:00.5Z","lernits":[],"courses":[]})",
        R"({"fetchedAt":"2025-03-01T08:30:00Z","lernits":{},"courses":[]})",
        R"({"fetchedAt":"2025-03-01T08:30:00Z","lernits":[{"id":null}],"courses":[]})",
        R"([])",
        "not json",
    };
    for (const char *content : files) {
        write(content);
        EXPECT_EQ(cache.load(), std::nullopt) << content;
    }
    // An unknown member is ignored. This text also acts as the control for the loop above: it
    // takes the same route through write, so the refusals there come from the texts themselves.
    write(R"({"fetchedAt":"2025-03-01T08:30:00Z","lernits":[],"courses":[],"extra":1})");
    const auto payload = cache.load();
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->fetchedAt, fetchedAt);
}

TEST_F(FeaturedCacheTest, AFileOfAnotherHostIsNoCacheHere)
{
    FeaturedCache demo(FeaturedCache::defaultFreshnessInterval, folder.path(), QStringLiteral("127.0.0.1:8443"));
    FeaturedCachePayload payload;
    payload.fetchedAt = fetchedAt;
    demo.save(payload);
    EXPECT_EQ(demo.load(), payload);
    // This cache has saved nothing, so the file at its path is the one demo wrote: both use one
    // path, and a file of another host is refused but not deleted.
    EXPECT_EQ(cache.load(), std::nullopt);
    EXPECT_TRUE(QFile::exists(cache.filePath()));
}

TEST_F(FeaturedCacheTest, ClearAndFreshness)
{
    EXPECT_TRUE(cache.clear().ok());
    write(R"({"fetchedAt":"2025-03-01T08:30:00Z","lernits":[],"courses":[]})");
    EXPECT_TRUE(cache.clear().ok());
    EXPECT_FALSE(QFile::exists(cache.filePath()));

    FeaturedCachePayload payload;
    payload.fetchedAt = fetchedAt;
    // The interval is six hours, 21600 seconds, and its end is excluded: 21599 is fresh, 21600 is
    // not.
    EXPECT_TRUE(cache.isFresh(payload, fetchedAt.addSecs(21599)));
    EXPECT_FALSE(cache.isFresh(payload, fetchedAt.addSecs(21600)));
}
