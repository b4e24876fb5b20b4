/*
 * Runs a CatalogStore against a local HTTPS server, a fake clock and a cache in a temporary
 * folder, and checks the rows, notice, times and flags it shows, the file it saves and the
 * requests it sends. A test first seeds the disk with saveCache and sets the page answers with
 * serve or pages.page, then builds a store, awaits refresh or loadDetail, and compares the
 * results. The time-out and the fetch limit are read when makeStore runs, so a test that changes
 * them, or replaces the cache, does so before that call. The page route is registered once and its
 * answers can be swapped between two refreshes of one store.
 */
#include "catalogue/CatalogStore.h"

#include "CatalogueServer.h"
#include "JsonText.h"
#include "support/Await.h"
#include "support/HttpsTestServer.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace catalogue;
using namespace std::chrono_literals;

namespace {

// Leaving out the instructor gives a Lernit without details, the kind loadDetail has to fetch;
// passing a name gives one that loadDetail hands back as it is.
Lernit lernit(qint64 id, std::optional<QString> instructor = std::nullopt)
{
    Lernit::Fields f;
    f.id = id;
    f.title = QStringLiteral("<b>Lernit</b> %1").arg(id);
    f.summary = QStringLiteral("Summary");
    f.instructorName = std::move(instructor);
    return Lernit(std::move(f));
}

std::vector<qint64> ids(const QList<Lernit> &lernits)
{
    std::vector<qint64> out;
    for (const Lernit &l : lernits)
        out.push_back(l.id());
    return out;
}

// The progress flags in the order they changed: "loading", "!loading", "refreshing", "!refreshing".
class FlagLog
{
public:
    // Each entry is the value read back from the store when the signal arrives, so a repeated
    // signal would show up as a repeated entry. Create the log just before the refresh under test,
    // or the flags of an earlier refresh are recorded too.
    explicit FlagLog(CatalogStore &store)
    {
        QObject::connect(&store, &CatalogStore::isLoadingChanged, &m_context,
            [this, &store] { m_log.push_back(store.isLoading() ? "loading" : "!loading"); });
        QObject::connect(&store, &CatalogStore::isRefreshingChanged, &m_context,
            [this, &store] { m_log.push_back(store.isRefreshing() ? "refreshing" : "!refreshing"); });
    }
    std::vector<std::string> log() const { return m_log; }

private:
    // Receiver of both connections. Qt drops them when it is destroyed, so a store that outlives
    // the log does not call lambdas holding a dead pointer.
    QObject m_context;
    std::vector<std::string> m_log;
};

class CatalogStoreTest : public ::testing::Test
{
protected:
    // Runs after all members are built, so the route can take its handler from pages although no
    // answers are set yet.
    CatalogStoreTest() { server.server().Get("/api/v1/lernits", pages.handler()); }

    // Can be called several times in one test: each store starts with nothing in memory but shares
    // the server, the cache folder and the clock, which is how a relaunch of the app is played
    // out.
    std::unique_ptr<CatalogStore> makeStore()
    {
        LernitAPIClient::Settings settings;
        settings.sleep = sleeps.sleep();
        settings.requestTimeout = timeout;
        if (fetchCap)
            settings.maximumFetchBytes = *fetchCap;
        return std::make_unique<CatalogStore>(test::clientFor(server, std::move(settings)), cache, clock.clock());
    }

    // Writes the file directly, as an earlier run would have left it, with the row count as the
    // total. It returns void because ASSERT_TRUE needs that; a failed assertion leaves this
    // helper, not the test that called it.
    void saveCache(QList<Lernit> lernits, CatalogCompleteness completeness, const QDateTime &at)
    {
        ASSERT_TRUE(cache.diskStore()->saveCatalog(lernits, lernits.size(), completeness, at).ok());
    }

    // Each inner list is one page, and the number of lists is the page count every page reports. A
    // negative total means the sum of the rows: {{10, 11}, {20, 21}} gives pages 1 and 2 of 2 with
    // a total of 4.
    void serve(std::vector<std::vector<qint64>> pageIDs, qint64 total = -1)
    {
        qint64 count = 0;
        for (const auto &page : pageIDs)
            count += qint64(page.size());
        const qint64 last = qint64(pageIDs.size());
        // Page numbers start at 1 and the list at 0, hence p - 1 for the rows.
        for (qint64 p = 1; p <= last; ++p)
            pages.page(
                int(p), test::json(test::lernitPage(pageIDs[size_t(p - 1)], p, last, total < 0 ? count : total)));
    }

    // The routes outlive the server calling them; stores and their sessions go first.
    test::PagedRoute pages;
    test::PathCounter details;
    test::RecordedSleeps sleeps;
    test::FakeClock clock;
    QTemporaryDir folder;
    // Built from folder.path(), so folder has to be declared before it.
    LernitCache cache {LernitCache::defaultFreshnessInterval, folder.path()};
    // Far longer than the pauses of 100 to 300 ms in the handlers, so a slow answer is not taken
    // for a time-out. The time-out test lowers it.
    std::chrono::milliseconds timeout = 20s;
    std::optional<qint64> fetchCap; // the client's own when none
    test::HttpsTestServer server;
};

// The warning for a failed fetch while saved rows are on screen. The apostrophe is written as an
// escape, so it does not depend on the encoding of the source file.
const QString offlineText = QStringLiteral("Couldn\u2019t reach Varnel. Showing the last saved catalogue.");

} // namespace

TEST_F(CatalogStoreTest, FirstLaunchFetchesPublishesAndSavesTheCompleteCatalogue)
{
    serve({{10, 11}, {20, 21}});
    auto store = makeStore();
    EXPECT_TRUE(store->lernits().isEmpty()); // nothing read at construction
    FlagLog flags(*store);
    test::await(store->refresh(Force::No));

    // With no rows to show, the fetch is reported as loading; refreshing is for a list that is
    // already on screen.
    EXPECT_EQ(flags.log(), (std::vector<std::string> {"loading", "!loading"}));
    EXPECT_EQ(ids(store->lernits()), (std::vector<qint64> {10, 11, 20, 21}));
    EXPECT_EQ(store->lastUpdated(), clock.now());
    EXPECT_EQ(store->totalCount(), 4);
    EXPECT_EQ(store->notice(), std::nullopt);
    EXPECT_FALSE(store->isShowingCachedData());

    const auto saved = cache.diskStore()->load();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->isComplete);
    EXPECT_EQ(saved->total, 4);
    EXPECT_EQ(saved->catalogFetchedAt, clock.now());
    EXPECT_EQ(ids(saved->lernits), (std::vector<qint64> {10, 11, 20, 21}));
}

TEST_F(CatalogStoreTest, AFreshCompleteCacheIsShownWithoutARequestUnlessForced)
{
    // One hour old, well inside the six hours for which a complete catalogue counts as fresh.
    const QDateTime savedAt = clock.now().addSecs(-3600);
    saveCache({lernit(1), lernit(2)}, CatalogCompleteness::Complete, savedAt);
    serve({{1, 2, 3}});
    auto store = makeStore();
    FlagLog flags(*store);
    test::await(store->refresh(Force::No));
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(ids(store->lernits()), (std::vector<qint64> {1, 2}));
    EXPECT_TRUE(store->isShowingCachedData());
    EXPECT_EQ(store->lastUpdated(), savedAt);
    EXPECT_EQ(store->totalCount(), 2);
    // Reading the saved list without a fetch moves neither progress flag.
    EXPECT_TRUE(flags.log().empty());

    test::await(store->refresh(Force::Yes));
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(flags.log(), (std::vector<std::string> {"refreshing", "!refreshing"}));
    EXPECT_EQ(ids(store->lernits()), (std::vector<qint64> {1, 2, 3}));
    EXPECT_FALSE(store->isShowingCachedData());
    EXPECT_EQ(store->lastUpdated(), clock.now());
}

TEST_F(CatalogStoreTest, FreshnessDecidesWhetherToFetch)
{
    struct Case
    {
        const char *name;
        QList<Lernit> saved;
        CatalogCompleteness completeness;
        std::chrono::seconds age;
        int requests;
    };
    // The limit itself is already stale: 5 h 59 min sends no request, exactly 6 h sends one. A
    // time in the future gives a negative age and counts as fresh, an empty but complete catalogue
    // is a valid answer, and an incomplete one is fetched again whatever its age.
    const std::vector<Case> cases = {
        {"complete, empty, fresh", {}, CatalogCompleteness::Complete, 60s, 0},
        {"complete, 5 h 59 min", {lernit(1)}, CatalogCompleteness::Complete, 5h + 59min, 0},
        {"complete, 6 h", {lernit(1)}, CatalogCompleteness::Complete, 6h, 1},
        {"complete, saved in the future", {lernit(1)}, CatalogCompleteness::Complete, -1h, 0},
        {"incomplete, a minute", {lernit(1)}, CatalogCompleteness::Partial, 60s, 1},
    };
    serve({{1}});
    for (const Case &c : cases) {
        // The age is subtracted, so 6 h becomes 21,600 seconds before now and -1 h lands one hour
        // ahead. Saving also replaces the file that the previous case left behind.
        saveCache(c.saved, c.completeness, clock.now().addSecs(-c.age.count()));
        server.resetCounts();
        auto store = makeStore();
        test::await(store->refresh(Force::No));
        EXPECT_EQ(server.requestCount(), c.requests) << c.name;
        // The server answers with one row, so the list stays empty only where an empty catalogue
        // was saved and no request was made.
        EXPECT_EQ(store->lernits().isEmpty(), c.saved.isEmpty() && c.requests == 0) << c.name;
    }
}

TEST_F(CatalogStoreTest, APartialFetchKeepsWhatItDidNotReceiveAndSavesIncomplete)
{
    const QDateTime savedAt = clock.now().addSecs(-7 * 3600);
    saveCache({lernit(10), lernit(11), lernit(20), lernit(21)}, CatalogCompleteness::Complete, savedAt);
    // The empty second list holds the place of the page that fails, so the page count stays 3 and
    // the last rows are served as page 3.
    serve({{10, 11}, {}, {30, 31, 40, 41}}, 6);
    pages.page(2, test::json("{}", 500));
    auto store = makeStore();
    test::await(store->refresh(Force::No));

    // Received rows come first, in page order; saved rows that did not arrive follow. 10 and 11
    // are in both sets and appear once, while 20 and 21 are kept because the missing page may have
    // held them.
    EXPECT_EQ(ids(store->lernits()), (std::vector<qint64> {10, 11, 30, 31, 40, 41, 20, 21}));
    ASSERT_TRUE(store->notice());
    EXPECT_EQ(store->notice()->kind, CatalogNotice::Kind::Warning);
    EXPECT_EQ(store->notice()->message,
        QStringLiteral("Loaded 2 of 3 catalogue pages. Showing everything received plus the last saved Lernits."));
    // The shown time stays at the old save, since part of the list still dates from then. The file
    // checked below carries the new time, but its incomplete mark makes the next unforced refresh
    // fetch again.
    EXPECT_EQ(store->lastUpdated(), savedAt);
    // The total is the one the server reported, not the eight rows now in the merged list.
    EXPECT_EQ(store->totalCount(), 6);
    EXPECT_FALSE(store->isShowingCachedData());

    const auto saved = cache.diskStore()->load();
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->isComplete);
    EXPECT_EQ(saved->catalogFetchedAt, clock.now());
    EXPECT_EQ(ids(saved->lernits), ids(store->lernits()));
}

TEST_F(CatalogStoreTest, ACompleteFetchDropsLernitsThatLeftButKeepsKnownDetails)
{
    saveCache({lernit(1, QStringLiteral("Dr. Ana Lima")), lernit(2)}, CatalogCompleteness::Complete,
        clock.now().addSecs(-7 * 3600));
    // A complete answer decides which rows exist, so 2 goes. The pages served here are built from
    // ids alone, so the instructor name checked below can only come from the saved copy of 1.
    serve({{1}});
    auto store = makeStore();
    test::await(store->refresh(Force::No));
    EXPECT_EQ(ids(store->lernits()), (std::vector<qint64> {1}));
    EXPECT_EQ(store->lernits().at(0).instructorName(), QStringLiteral("Dr. Ana Lima"));
    EXPECT_EQ(store->notice(), std::nullopt);
}

TEST_F(CatalogStoreTest, AFailedFetchNeverDiscardsWhatIsShown)
{
    const QDateTime savedAt = clock.now().addSecs(-7 * 3600);
    saveCache({lernit(1)}, CatalogCompleteness::Complete, savedAt);
    pages.page(1, test::json("{}", 503));
    // Counted after saveCache, so any later write belongs to the store. A failed fetch must leave
    // the file as it was.
    const int writes = cache.diskStore()->writeCount();
    auto store = makeStore();
    test::await(store->refresh(Force::No));

    EXPECT_EQ(ids(store->lernits()), (std::vector<qint64> {1}));
    EXPECT_TRUE(store->isShowingCachedData());
    EXPECT_EQ(store->lastUpdated(), savedAt);
    EXPECT_EQ(store->totalCount(), 1);
    ASSERT_TRUE(store->notice());
    EXPECT_EQ(store->notice()->kind, CatalogNotice::Kind::Warning);
    EXPECT_EQ(store->notice()->message, offlineText);
    // Checks the character itself, apart from the shared constant: in "Couldn’t" the apostrophe is
    // at index 6, counted from 0.
    EXPECT_EQ(store->notice()->message.at(6), QChar(0x2019));
    EXPECT_EQ(cache.diskStore()->writeCount(), writes);
    EXPECT_FALSE(store->isLoading() || store->isRefreshing());
}

TEST_F(CatalogStoreTest, AFailedFetchWithNothingShownIsAnErrorWithItsOwnText)
{
    // An HTTP error, a successful status with a body that is not JSON, and a rate limit. With
    // nothing on screen the notice names the cause instead of pointing to a saved catalogue.
    const std::vector<std::pair<httplib::Server::Handler, QString>> cases = {
        {test::json("{}", 503), QStringLiteral("Varnel returned HTTP 503.")},
        {server.status(200, "<html>Maintenance</html>", {}, "text/html"),
            QStringLiteral("The Lernit data could not be decoded.")},
        {server.rateLimited("0"), QStringLiteral("The Varnel API rate limit was reached. Try again shortly.")},
    };
    for (const auto &[handler, text] : cases) {
        pages.page(1, handler);
        // A new store for each case, so no notice is carried over. None of the failures writes a
        // file, which keeps the next case empty too.
        auto store = makeStore();
        test::await(store->refresh(Force::Yes));
        EXPECT_TRUE(store->lernits().isEmpty());
        ASSERT_TRUE(store->notice());
        EXPECT_EQ(store->notice()->kind, CatalogNotice::Kind::Error);
        EXPECT_EQ(store->notice()->message, text);
        EXPECT_FALSE(store->isShowingCachedData());
        EXPECT_FALSE(QFile::exists(cache.diskStore()->filePath()));
    }
}

TEST_F(CatalogStoreTest, ARefreshWhileOneRunsReturnsAtOnce)
{
    pages.page(1, [this](const httplib::Request &, httplib::Response &response) {
        // Holds the first request open long enough for the second call to arrive while it runs.
        server.pause(200ms);
        response.set_content(test::lernitPage({1}, 1, 1, 1), "application/json");
    });
    auto store = makeStore();
    // A QCoro task starts at the call and runs to its first suspension, so the fetch is already
    // under way before anything awaits it.
    QCoro::Task<> first = store->refresh(Force::Yes);
    test::await(store->refresh(Force::Yes));
    EXPECT_FALSE(first.isReady()); // the second returned while the first still runs
    test::await(std::move(first));
    // Even a forced call joins the running fetch; it does not queue another one behind it.
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(ids(store->lernits()), (std::vector<qint64> {1}));
}

TEST_F(CatalogStoreTest, ACancelledFetchChangesOnlyTheProgressFlags)
{
    saveCache({lernit(1)}, CatalogCompleteness::Complete, clock.now().addSecs(-7 * 3600));
    pages.page(1, test::json("{}", 404));
    auto store = makeStore();
    test::await(store->refresh(Force::No)); // leaves the offline notice
    ASSERT_EQ(store->notice()->message, offlineText);

    // The stalled answer leaves the cancellation at 100 ms to end the fetch, long before the 20 s
    // time-out.
    pages.page(1, server.stalled());
    core::CancelToken cancel;
    // The lambda holds a copy of the token; copies share their state, so cancelling the copy
    // reaches the running call.
    QTimer::singleShot(100ms, [cancel] { cancel.cancel(); });
    FlagLog flags(*store);
    test::await(store->refresh(Force::Yes, cancel));
    EXPECT_EQ(flags.log(), (std::vector<std::string> {"refreshing", "!refreshing"}));
    // The notice of the earlier failure is still there: a cancelled fetch neither clears it nor
    // puts its own in place.
    EXPECT_EQ(store->notice()->message, offlineText);
    EXPECT_EQ(ids(store->lernits()), (std::vector<qint64> {1}));
    EXPECT_TRUE(store->isShowingCachedData());
}

// A screen that leaves (Home, during the first load) cancels its call; a screen still waiting
// (Explore, whose call joined the running one) keeps the fetch going, and only when every caller
// has left does it end, quietly.
TEST_F(CatalogStoreTest, AFetchEndsOnlyWhenEveryCallerHasLeft)
{
    pages.page(1, [this](const httplib::Request &, httplib::Response &response) {
        server.pause(300ms);
        response.set_content(test::lernitPage({1, 2}, 1, 1, 2), "application/json");
    });
    auto store = makeStore();
    core::CancelToken home;
    core::CancelToken explore;
    QCoro::Task<> running = store->refresh(Force::No, home);
    // This call returns while the fetch goes on, yet its token still counts as a caller that waits
    // for the result.
    test::await(store->refresh(Force::No, explore));
    // Cancels the very call that started the fetch. As explore is still live, the fetch completes
    // and its rows are published.
    home.cancel();
    test::await(std::move(running));
    EXPECT_EQ(ids(store->lernits()), (std::vector<qint64> {1, 2}));
    EXPECT_FALSE(store->notice().has_value());
    EXPECT_FALSE(store->isLoading());

    pages.page(1, server.stalled());
    core::CancelToken second;
    core::CancelToken third;
    FlagLog flags(*store);
    running = store->refresh(Force::Yes, second);
    test::await(store->refresh(Force::Yes, third));
    // Now the starter leaves first and the joined caller 100 ms later. Once both tokens are
    // cancelled the stalled fetch ends with its flag reset, no notice and the earlier rows in
    // place.
    second.cancel();
    QTimer::singleShot(100ms, [third] { third.cancel(); });
    test::await(std::move(running));
    EXPECT_EQ(flags.log(), (std::vector<std::string> {"refreshing", "!refreshing"}));
    EXPECT_FALSE(store->notice().has_value());
    EXPECT_EQ(ids(store->lernits()), (std::vector<qint64> {1, 2}));
}

TEST_F(CatalogStoreTest, ATimedOutFetchIsAFailureNotACancellation)
{
    // The idle time-out starts again at each step of setting up a connection, so a step of it -
    // not the whole set-up - must fit: a TLS handshake under the sanitizers on a busy machine can
    // take longer than 150 ms, and then the attempt never reached the server.
    timeout = 1s;
    pages.page(1, server.stalled());
    auto store = makeStore();
    test::await(store->refresh(Force::Yes));
    ASSERT_TRUE(store->notice());
    EXPECT_EQ(store->notice()->kind, CatalogNotice::Kind::Error);
    // The request that timed out was sent once more before the store gave up, so this test takes
    // at least two time-outs.
    EXPECT_EQ(pages.requests(1), 2);
}

TEST_F(CatalogStoreTest, DestroyingTheStoreMidRefreshEndsItQuietly)
{
    pages.page(1, server.stalled());
    auto store = makeStore();
    QCoro::Task<> running = store->refresh(Force::Yes);
    // Destroys the store while its coroutine waits for the stalled answer. The task must still
    // finish, without touching the store, or the await below would hang or crash.
    QTimer::singleShot(50ms, [&store] { store.reset(); });
    test::await(std::move(running));
    // Shows that the timer had fired by the time the task finished, so the refresh did not end
    // early for some other reason.
    EXPECT_FALSE(store);
}

TEST_F(CatalogStoreTest, ConcurrentDetailLoadsShareOneRequestAndOneSave)
{
    serve({{5, 6}});
    server.get("/api/v1/lernits/5", details.counted([this](const httplib::Request &, httplib::Response &response) {
        // Keeps the first detail request open until the other two calls have been made.
        server.pause(100ms);
        response.set_content(
            test::compact(QJsonObject {{"data", test::lernitJson(5, "Dr. Mei Chen")}}), "application/json");
    }));
    auto store = makeStore();
    test::await(store->refresh(Force::No));
    // Taken after the refresh, which has saved the list itself, so the difference counts the
    // detail save alone. The signal is connected after the refresh for the same reason.
    const int writes = cache.diskStore()->writeCount();
    int listChanges = 0;
    QObject::connect(store.get(), &CatalogStore::lernitsChanged, [&listChanges] { ++listChanges; });

    // A copy, not a reference into the list: it keeps its undetailed state after the store
    // replaces the row.
    const Lernit shown = store->lernits().at(0);
    QCoro::Task<Lernit> a = store->loadDetail(shown);
    QCoro::Task<Lernit> b = store->loadDetail(shown);
    QCoro::Task<Lernit> c = store->loadDetail(shown);
    const Lernit first = test::await(std::move(a));
    const Lernit second = test::await(std::move(b));
    const Lernit third = test::await(std::move(c));

    EXPECT_EQ(details.count("/api/v1/lernits/5"), 1);
    EXPECT_EQ(first.instructorName(), QStringLiteral("Dr. Mei Chen"));
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, third);
    EXPECT_EQ(store->lernits().at(0), first);
    // One change and one write for three callers: the result is merged into the list once, not
    // once for each waiting call.
    EXPECT_EQ(listChanges, 1);
    EXPECT_EQ(cache.diskStore()->writeCount(), writes + 1);
    EXPECT_EQ(cache.diskStore()->load()->lernits.at(0).instructorName(), QStringLiteral("Dr. Mei Chen"));

    // Detailed now: answered from the list.
    EXPECT_EQ(test::await(store->loadDetail(shown)), first);
    // The argument was still the undetailed copy, so the store goes by its own current row and not
    // by what the caller holds.
    EXPECT_EQ(details.count("/api/v1/lernits/5"), 1);
}

TEST_F(CatalogStoreTest, DetailLoadsOutsideTheListOrThatFailLeaveListAndCacheAlone)
{
    serve({{5}});
    // Id 9 is not in the list. The caller gets the details, but the row is neither added to the
    // list nor saved.
    server.get("/api/v1/lernits/9",
        details.counted(test::json(test::compact(QJsonObject {{"data", test::lernitJson(9, "Prof. Jonas Berg")}}))));
    server.get("/api/v1/lernits/5", details.counted(test::json("{}", 404)));
    auto store = makeStore();
    test::await(store->refresh(Force::No));
    const QList<Lernit> before = store->lernits();
    const int writes = cache.diskStore()->writeCount();

    const Lernit outside = test::await(store->loadDetail(lernit(9)));
    EXPECT_EQ(outside.instructorName(), QStringLiteral("Prof. Jonas Berg"));

    const Lernit failed = test::await(store->loadDetail(lernit(5)));
    EXPECT_EQ(failed, before.at(0)); // the shown copy
    test::await(store->loadDetail(lernit(5)));
    // Two calls gave two requests: a 404 is not repeated within one call, and the failure is not
    // remembered for the next.
    EXPECT_EQ(details.count("/api/v1/lernits/5"), 2); // a failed request is tried again next time

    // A Lernit that already has its instructor comes back unchanged, even though the list does not
    // hold it.
    const Lernit alreadyDetailed = lernit(77, QStringLiteral("Someone"));
    EXPECT_EQ(test::await(store->loadDetail(alreadyDetailed)), alreadyDetailed);
    EXPECT_EQ(details.count("/api/v1/lernits/77"), 0);

    EXPECT_EQ(store->lernits(), before);
    EXPECT_EQ(cache.diskStore()->writeCount(), writes);
}

TEST_F(CatalogStoreTest, ClearingTheCacheForgetsOnlyWhenTheListWasFetched)
{
    saveCache({lernit(1)}, CatalogCompleteness::Complete, clock.now().addSecs(-60));
    serve({{1}});
    auto store = makeStore();
    test::await(store->refresh(Force::No));
    ASSERT_TRUE(store->isShowingCachedData());

    // Deletes the file and forgets the fetch time, but the rows and their total stay on screen, no
    // longer marked as cached.
    ASSERT_TRUE(store->clearCache().ok());
    EXPECT_FALSE(QFile::exists(cache.diskStore()->filePath()));
    EXPECT_EQ(ids(store->lernits()), (std::vector<qint64> {1}));
    EXPECT_EQ(store->totalCount(), 1);
    EXPECT_EQ(store->lastUpdated(), std::nullopt);
    EXPECT_FALSE(store->isShowingCachedData());

    // With the fetch time gone the list no longer counts as fresh, so an unforced refresh fetches.
    // This is the first request of the test, as the earlier refresh was answered from disk.
    test::await(store->refresh(Force::No));
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(CatalogStoreTest, ADamagedCacheIsRefetchedAndReplacedWhole)
{
    QDir().mkpath(folder.path());
    QFile damaged(cache.diskStore()->filePath());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The row has an id and nothing else, and the object has no total. The store treats this as
    // having no saved catalogue, and tells the user nothing about it.
    damaged.write(
        savedForThisHost(R"({"catalogFetchedAt":"2025-03-01T08:29:00.500Z","isComplete":true,"lernits":[{"id":1}]})"));
    // Closing flushes the text to disk before the store reads it.
    damaged.close();
    serve({{2}});
    auto store = makeStore();
    test::await(store->refresh(Force::No));
    EXPECT_EQ(ids(store->lernits()), (std::vector<qint64> {2}));
    EXPECT_EQ(store->notice(), std::nullopt);
    const auto saved = cache.diskStore()->load();
    ASSERT_TRUE(saved);
    EXPECT_EQ(ids(saved->lernits), (std::vector<qint64> {2}));
}

TEST_F(CatalogStoreTest, AFailedSaveKeepsTheFetchedCatalogueShown)
{
    // An ordinary file stands where the cache folder should be, so nothing can be created beneath
    // it and the save fails on every platform.
    QFile blocker(QDir(folder.path()).filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Must come before makeStore, which passes the cache to the store.
    cache = LernitCache(LernitCache::defaultFreshnessInterval, blocker.fileName());
    serve({{3}});
    auto store = makeStore();
    test::await(store->refresh(Force::No));
    EXPECT_EQ(ids(store->lernits()), (std::vector<qint64> {3}));
    // The failed save is not reported: the fetch worked, so the rows and the new time are shown as
    // usual.
    EXPECT_EQ(store->notice(), std::nullopt);
    EXPECT_EQ(store->lastUpdated(), clock.now());
    EXPECT_FALSE(store->isLoading());
}

// A catalogue past the memory one fetch may hold: with nothing saved, the learner reads why
// nothing came; a saved catalogue stays shown and on disk, under the usual failed-fetch notice.
TEST_F(CatalogStoreTest, ACatalogueTooLargeToHoldKeepsThePreviousOne)
{
    // 1 MiB, or 1,048,576 bytes. The descriptions alone come to 24 × 20 × 8,000 = 3,840,000 bytes,
    // more than three times that, while one page of about 160,000 bytes fits easily.
    fetchCap = qint64(1) << 20; // small, so the test stays quick
    const QString description(8'000, QLatin1Char('w'));
    for (int p = 1; p <= 24; ++p) {
        QJsonArray rows;
        // Ids run from 100 to 119 on page 1 up to 2400 to 2419 on page 24, so no row repeats
        // another.
        for (int i = 0; i < 20; ++i)
            rows.append(QJsonObject {{"id", p * 100 + i}, {"title", "T"}, {"description", description}});
        pages.page(p, test::json(test::pageBody(rows, p, 24, 20 * 24)));
    }

    auto empty = makeStore();
    test::await(empty->refresh(Force::Yes));
    EXPECT_TRUE(empty->lernits().isEmpty());
    ASSERT_TRUE(empty->notice());
    EXPECT_EQ(empty->notice()->kind, CatalogNotice::Kind::Error);
    EXPECT_EQ(empty->notice()->message, QStringLiteral("Varnel sent more catalogue data than this app can hold."));
    EXPECT_FALSE(QFile::exists(cache.diskStore()->filePath()));
    // The first store goes before the file is seeded, so the next one starts from disk like a new
    // launch.
    empty.reset();

    const QDateTime savedAt = clock.now().addSecs(-7 * 3600);
    saveCache({lernit(1), lernit(2)}, CatalogCompleteness::Complete, savedAt);
    const int writes = cache.diskStore()->writeCount();
    auto store = makeStore();
    // Force skips the freshness check but not the reading of the saved file, so this new store has
    // rows to fall back on. That turns the same failure from an error naming the limit into the
    // usual warning.
    test::await(store->refresh(Force::Yes));
    EXPECT_EQ(ids(store->lernits()), (std::vector<qint64> {1, 2}));
    EXPECT_TRUE(store->isShowingCachedData());
    EXPECT_EQ(store->lastUpdated(), savedAt);
    ASSERT_TRUE(store->notice());
    EXPECT_EQ(store->notice()->kind, CatalogNotice::Kind::Warning);
    EXPECT_EQ(store->notice()->message, offlineText);
    EXPECT_EQ(cache.diskStore()->writeCount(), writes);
    EXPECT_FALSE(store->isLoading() || store->isRefreshing());
}
