/*
 * Drives the featured store against a local HTTPS server, a fake clock and a real cache folder, to
 * show how a refresh combines two replies, the saved lists and the errors. A test sets the answers
 * of the two routes, awaits a refresh, then compares the published lists, the error, the update
 * time and the bytes on disk. Stores made by one test share the folder and the clock, so a second
 * store behaves like the next launch of the program.
 */
#include "catalogue/FeaturedStore.h"

#include "CatalogueServer.h"
#include "JsonText.h"
#include "support/Await.h"
#include "support/HttpsTestServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace catalogue;
using namespace std::chrono_literals;

namespace {

// A count of zero leaves the member out instead of writing 0. That is how course 8 comes to be a
// course without chapters, which the store does not list.
QJsonObject courseJson(qint64 id, int chapters)
{
    QJsonObject o {{"id", id}, {"title", QStringLiteral("Course %1").arg(id)}};
    if (chapters > 0)
        o.insert("chapter_count", chapters);
    return o;
}

// Keeps the order of the rows, so comparing the result checks the order of a list as well as its
// content.
template <class Row> std::vector<qint64> ids(const QList<Row> &rows)
{
    std::vector<qint64> out;
    for (const Row &row : rows)
        out.push_back(row.id());
    return out;
}

// A handler whose answer can be swapped while the server runs.
class Answer
{
public:
    void set(httplib::Server::Handler handler)
    {
        std::lock_guard lock(m_mutex);
        m_handler = std::move(handler);
    }
    httplib::Server::Handler handler()
    {
        // The lambda looks the handler up on each request, so a route is registered once and still
        // follows later calls of set.
        return [this](const httplib::Request &request, httplib::Response &response) {
            httplib::Server::Handler handler;
            {
                // The handler is copied and the request counted under the lock, but the copy runs
                // outside it. Otherwise a stalled answer would block set and requests until it
                // ended. Counting comes first, so requests that end in an error count too.
                std::lock_guard lock(m_mutex);
                handler = m_handler;
                ++m_requests;
            }
            handler(request, response);
        };
    }
    int requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    mutable std::mutex m_mutex;
    // Gives a route a valid reply before set is called; calling an empty std::function would
    // throw.
    httplib::Server::Handler m_handler = test::json("[]");
    int m_requests = 0;
};

class FeaturedStoreTest : public ::testing::Test
{
protected:
    // The routes can be registered before their answers are set because the handler is read per
    // request. One list is served as a bare array and the other inside "data", so both reply
    // shapes are read.
    FeaturedStoreTest()
    {
        server.get("/api/v1/featured/lernits", lernits.handler());
        server.get("/api/v1/featured/courses", courses.handler());
        lernits.set(test::json(test::compact(QJsonArray {test::lernitJson(1), test::lernitJson(2)})));
        courses.set(test::json(test::compact(QJsonObject {{"data", QJsonArray {courseJson(7, 3), courseJson(8, 0)}}})));
    }

    std::unique_ptr<FeaturedStore> makeStore()
    {
        return std::make_unique<FeaturedStore>(test::clientFor(server), cache, clock.clock());
    }

    // A file that cannot be opened gives empty bytes, so a refresh that deleted the cache would
    // show as a difference from the bytes kept earlier.
    QByteArray cacheFile() const
    {
        QFile file(cache.filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    Answer lernits; // the answers outlive the server calling them
    Answer courses;
    test::FakeClock clock;
    QTemporaryDir folder;
    FeaturedCache cache {FeaturedCache::defaultFreshnessInterval, folder.path()};
    test::HttpsTestServer server;
};

const QString malformedText = QStringLiteral("The Lernit data could not be decoded.");

} // namespace

TEST_F(FeaturedStoreTest, FirstLaunchFetchesBothListsAndSavesThem)
{
    auto store = makeStore();
    EXPECT_TRUE(store->isEmpty());
    std::vector<bool> loading;
    // Records the flag at each signal. The expected pair true, false shows that the two requests
    // of a refresh count as one period of loading.
    QObject::connect(store.get(), &FeaturedStore::isLoadingChanged, [&] { loading.push_back(store->isLoading()); });
    test::await(store->refresh(Force::No));

    EXPECT_EQ(loading, (std::vector<bool> {true, false}));
    EXPECT_EQ(ids(store->lernits()), (std::vector<qint64> {1, 2}));
    EXPECT_EQ(ids(store->courses()), (std::vector<qint64> {7})); // course 8 has no chapters
    EXPECT_EQ(store->lastError(), std::nullopt);
    EXPECT_EQ(store->lastUpdated(), clock.now());
    const auto saved = cache.load();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->fetchedAt, clock.now());
    EXPECT_EQ(saved->lernits, store->lernits());
    EXPECT_EQ(saved->courses, store->courses());
}

TEST_F(FeaturedStoreTest, SavedListsAreShownFirstAndSpareTheRequestWhileFresh)
{
    // The temporary store lives until the end of this statement, after the await, so only the file
    // carries the lists to the next store.
    test::await(makeStore()->refresh(Force::No));
    clock.advance(5h);
    auto store = makeStore();
    test::await(store->refresh(Force::No));
    // The one request is the first store's. The second store finds a file five hours old, inside
    // the six-hour interval, and asks for nothing.
    EXPECT_EQ(lernits.requests(), 1);
    EXPECT_EQ(ids(store->lernits()), (std::vector<qint64> {1, 2}));
    // The time shown is when the lists were fetched, not when they were read from disk.
    EXPECT_EQ(store->lastUpdated(), clock.now().addSecs(-5 * 3600));

    // Five hours and one make exactly six, the first age that is no longer fresh.
    clock.advance(1h);
    test::await(store->refresh(Force::No));
    EXPECT_EQ(lernits.requests(), 2);
    EXPECT_EQ(store->lastUpdated(), clock.now());
}

TEST_F(FeaturedStoreTest, OneFailedListKeepsItsContentAndWritesNoCache)
{
    auto store = makeStore();
    test::await(store->refresh(Force::No));
    const QByteArray savedFile = cacheFile();
    const auto lastUpdated = store->lastUpdated();

    // Moves the time so that a wrongly renewed update time would differ. After one minute the
    // lists are still fresh, which is why the refresh has to be forced.
    clock.advance(1min);
    lernits.set(test::json(test::compact(QJsonArray {test::lernitJson(3)})));
    courses.set(test::json("{}", 500));
    test::await(store->refresh(Force::Yes));
    // Each list is published on its own: the new lernits replace the old ones while the courses
    // stay. The update time and the file change only when both succeed, so neither moves here.
    EXPECT_EQ(ids(store->lernits()), (std::vector<qint64> {3}));
    EXPECT_EQ(ids(store->courses()), (std::vector<qint64> {7}));
    EXPECT_EQ(store->lastError(), QStringLiteral("Varnel returned HTTP 500."));
    EXPECT_EQ(store->lastUpdated(), lastUpdated);
    EXPECT_EQ(cacheFile(), savedFile);

    // An empty array is a valid reply, so this refresh succeeds and removes the error.
    courses.set(test::json("[]"));
    test::await(store->refresh(Force::Yes));
    EXPECT_EQ(store->lastError(), std::nullopt);
}

TEST_F(FeaturedStoreTest, AnUndecodableReplyIsAnErrorNotEmptyFreshLists)
{
    auto store = makeStore();
    test::await(store->refresh(Force::No));
    const QByteArray savedFile = cacheFile();

    clock.advance(7h);
    // One row that does not read spoils the reply: it must not pass for "no featured picks".
    lernits.set(
        test::json(test::compact(QJsonObject {{"data", QJsonArray {test::lernitJson(4), QJsonObject {{"id", "x"}}}}})));
    courses.set(test::json(test::compact(QJsonArray {QJsonObject {{"title", "no id"}}})));
    test::await(store->refresh(Force::No));
    EXPECT_EQ(ids(store->lernits()), (std::vector<qint64> {1, 2}));
    EXPECT_EQ(ids(store->courses()), (std::vector<qint64> {7}));
    EXPECT_EQ(store->lastError(), malformedText);
    EXPECT_EQ(cacheFile(), savedFile);

    // Still stale, so the next plain refresh asks again.
    test::await(store->refresh(Force::No));
    // One request filled the store, one got the unreadable reply, and this refresh made the third.
    EXPECT_EQ(lernits.requests(), 3);
}

TEST_F(FeaturedStoreTest, BothFailingReportsTheLernitFailure)
{
    lernits.set(server.rateLimited("5"));
    // Status 200 with a body that is not JSON fails at decoding, so the two requests fail in
    // different ways and the text below shows which one is reported.
    courses.set(test::json("<html>", 200));
    auto store = makeStore();
    test::await(store->refresh(Force::No));
    EXPECT_TRUE(store->isEmpty());
    EXPECT_EQ(store->lastError(), QStringLiteral("The Varnel API rate limit was reached. Try again shortly."));
    EXPECT_FALSE(QFile::exists(cache.filePath()));
    EXPECT_FALSE(store->isLoading());
}

TEST_F(FeaturedStoreTest, ACacheWithoutCoursesIsNoCache)
{
    QFile file(cache.filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Without "courses" the whole file is refused. The server does not serve id 99, so seeing it
    // in the lists would mean the file had been used.
    file.write(savedForThisHost(R"({"fetchedAt":"2025-03-01T08:29:00Z","lernits":[{"id":99}]})"));
    // Closing flushes the buffered bytes before the store opens the same path.
    file.close();
    auto store = makeStore();
    test::await(store->refresh(Force::No));
    EXPECT_EQ(lernits.requests(), 1);
    EXPECT_EQ(ids(store->lernits()), (std::vector<qint64> {1, 2}));
}

TEST_F(FeaturedStoreTest, ACancelledRefreshClearsOnlyTheLoadingFlag)
{
    lernits.set(server.stalled());
    auto store = makeStore();
    core::CancelToken cancel;
    // The timer fires while await is waiting on the refresh. The lambda holds a copy of the token,
    // and cancelling the copy reaches the one given to refresh.
    QTimer::singleShot(100ms, [cancel] { cancel.cancel(); });
    test::await(store->refresh(Force::No, cancel));
    EXPECT_FALSE(store->isLoading());
    EXPECT_TRUE(store->isEmpty()); // the course list that did arrive is not published either
    EXPECT_EQ(store->lastError(), std::nullopt);
    EXPECT_EQ(store->lastUpdated(), std::nullopt);
    EXPECT_FALSE(QFile::exists(cache.filePath()));
}

TEST_F(FeaturedStoreTest, ClearingTheCacheLeavesTheLists)
{
    auto store = makeStore();
    EXPECT_TRUE(store->cache().clear().ok()); // no file yet
    test::await(store->refresh(Force::No));
    ASSERT_TRUE(store->cache().clear().ok());
    // Clearing the cache removes the file alone; the update time held by the store is reset by
    // this separate call.
    store->setLastUpdated(std::nullopt);
    EXPECT_FALSE(QFile::exists(cache.filePath()));
    EXPECT_EQ(ids(store->lernits()), (std::vector<qint64> {1, 2}));
    EXPECT_EQ(store->lastUpdated(), std::nullopt);
}
