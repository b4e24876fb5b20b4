/*
 * Runs the catalogue client against a local HTTPS server and checks what it requests, how it waits
 * and retries, and what it hands back. Most tests register an answer per page on a route, run one
 * fetch to its end through test::await, and then compare the result with the requests, events and
 * waits that were recorded. Answers have to be in place before the fetch starts, because page 1 is
 * asked for first and its last_page decides which pages follow. Catalogue fetches survive the loss
 * of a later page and list it, while course and featured fetches fail as a whole.
 */
#include "catalogue/LernitAPIClient.h"

#include "CatalogueServer.h"
#include "catalogue/CatalogueTexts.h"
#include "core/HttpDate.h"
#include "support/Await.h"
#include "support/HttpsTestServer.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

using namespace catalogue;
using namespace std::chrono_literals;

namespace {

// Each test gets a fixture of its own, so request counts and recorded waits start at nothing.
// Within one test they add up over every client built from it.
class LernitAPIClientTest : public ::testing::Test
{
protected:
    // The handlers come from the route objects, so a test can set or replace a page's answer later
    // without registering the path again.
    LernitAPIClientTest()
    {
        server.server().Get("/api/v1/lernits", pages.handler());
        server.server().Get("/api/v1/courses", courses.handler());
    }

    // Makes a new client on each call, but all of them share the fixture's session, sleep recorder
    // and clock. The 20 s timeout is long enough that a stalled request is still open when a test
    // cancels it after 100 ms.
    LernitAPIClient client(std::chrono::milliseconds timeout = 20s)
    {
        LernitAPIClient::Settings settings;
        settings.sleep = sleeps.sleep();
        settings.clock = clock.clock();
        settings.requestTimeout = timeout;
        settings.session = session;
        if (fetchCap)
            settings.maximumFetchBytes = *fetchCap;
        return test::clientFor(server, std::move(settings));
    }

    // The client is a temporary that lives until the end of the full expression, and so through
    // the whole await. Splitting this into two statements would need a named client.
    core::Result<CatalogFetchResult, LernitAPIFailure> fetchCatalog(core::CancelToken cancel = {})
    {
        return test::await(client().fetchCatalog(std::move(cancel)));
    }

    // Pages 1..last with two Lernits each (ids 10p and 10p+1), advertising them all.
    void serveCatalog(int last)
    {
        // With last = 3 the ids are 10, 11, 20, 21, 30 and 31 and the advertised total is 6, so
        // the ids in a result tell which pages arrived.
        for (int p = 1; p <= last; ++p)
            pages.page(p, test::json(test::lernitPage({10 * p, 10 * p + 1}, p, last, 2 * last)));
    }

    // Keeps the order of the list, so a comparison checks the order of the records as well as
    // their presence.
    static std::vector<qint64> ids(const QList<Lernit> &lernits)
    {
        std::vector<qint64> out;
        for (const Lernit &lernit : lernits)
            out.push_back(lernit.id());
        return out;
    }

    std::optional<qint64> fetchCap; // the client's own when none

    // The routes outlive the server calling them; the session goes first.
    test::PagedRoute pages;
    test::PagedRoute courses;
    test::RecordedSleeps sleeps;
    test::FakeClock clock;
    test::HttpsTestServer server;
    std::shared_ptr<core::HttpClient> session = std::make_shared<core::HttpClient>();
};

// A fetch that succeeded or failed for a reason other than an API error comes back as
// invalidResponse(). The callers expect rateLimited(), so their comparison then fails instead of
// an empty error being dereferenced.
LernitAPIError apiError(const core::Result<CatalogFetchResult, LernitAPIFailure> &result)
{
    EXPECT_FALSE(result.ok());
    if (result.ok() || !result.error().apiError())
        return LernitAPIError::invalidResponse();
    return *result.error().apiError();
}

} // namespace

TEST_F(LernitAPIClientTest, OnePageCatalogueIsOneRequestWithTheJsonHeader)
{
    // Filled by the handler while the fetch is awaited and read only after it has returned.
    std::string accept;
    std::string query;
    pages.page(1, [&](const httplib::Request &request, httplib::Response &response) {
        accept = request.get_header_value("Accept");
        // The target holds path and query together; from the '?' on it shows that page is the only
        // parameter sent.
        query = request.target.substr(request.target.find('?'));
        response.set_content(test::lernitPage({1, 2}, 1, 1, 2), "application/json");
    });
    const auto result = fetchCatalog();
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(accept, "application/json");
    EXPECT_EQ(query, "?page=1");
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(ids(result->lernits), (std::vector<qint64> {1, 2}));
    EXPECT_EQ(result->total, 2);
    EXPECT_EQ(result->loadedPageCount, 1);
    EXPECT_EQ(result->lastPage, 1);
    EXPECT_TRUE(result->failedPages.isEmpty());
    EXPECT_FALSE(result->isTruncated);
    EXPECT_TRUE(result->isComplete());
}

TEST_F(LernitAPIClientTest, LastPageBelowOneBehavesLikeOne)
{
    // Both values must come back as 1, so the one page counts as the whole catalogue and no other
    // page is asked for. Each round has its own route and server, which keeps the count at 1.
    for (const qint64 last : {0, -3}) {
        test::PagedRoute route; // outlives the server that calls it
        test::HttpsTestServer other;
        other.server().Get("/api/v1/lernits", route.handler());
        route.page(1, test::json(test::lernitPage({1}, 1, last, 1)));
        const auto result = test::await(test::clientFor(other).fetchCatalog());
        ASSERT_TRUE(result.ok()) << last;
        EXPECT_EQ(result->lastPage, 1);
        EXPECT_EQ(result->loadedPageCount, 1);
        EXPECT_EQ(route.totalRequests(), 1);
    }
}

TEST_F(LernitAPIClientTest, PagesComeInBatchesOfFourEachStartingWhenThePreviousHasFinished)
{
    serveCatalog(11);
    // The first batch waits until all four of its requests are being answered (or gives up after
    // two seconds, and the count below tells); page 3 then holds its batch back a little longer.
    for (int p = 2; p <= 11; ++p) {
        // Without this wait a quick answer could be finished before the fourth request came in,
        // and the peak would stay below 4. Pages 6 to 11 skip the loop because p <= 5 is false
        // from the start.
        pages.page(p, [this, p](const httplib::Request &, httplib::Response &response) {
            for (int i = 0; p <= 5 && i < 200 && server.maxInFlight() < 4; ++i)
                server.pause(10ms);
            // Page 3 takes 90 ms longer than the others. A client that refilled free slots instead
            // of waiting for the whole batch would start page 6 in that time, and the comparison
            // of events below would show it.
            server.pause(p == 3 ? 100ms : 10ms);
            response.set_content(test::lernitPage({10 * p, 10 * p + 1}, p, 11, 22), "application/json");
        });
    }
    const auto result = fetchCatalog();
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(server.maxInFlight(), 4);
    EXPECT_EQ(server.requestCount(), 11);

    // Every page of a batch arrived after every page of the batch before it had been answered.
    const auto events = pages.events();
    // The position in the event list stands for time. An event that is not in the list gives the
    // list's size, so a page that never started would pass the comparison; the 22 ids checked at
    // the end rule that out.
    const auto at = [&events](test::PagedRoute::Event event, int page) {
        return std::find(events.begin(), events.end(), std::pair {event, page}) - events.begin();
    };
    // Page 1 goes alone because it tells how many pages there are; the other ten split into 4, 4
    // and 2.
    const std::vector<std::vector<int>> batches = {{1}, {2, 3, 4, 5}, {6, 7, 8, 9}, {10, 11}};
    for (size_t b = 1; b < batches.size(); ++b) {
        for (const int later : batches[b]) {
            for (const int earlier : batches[b - 1])
                EXPECT_GT(at(test::PagedRoute::Event::Started, later), at(test::PagedRoute::Event::Answered, earlier))
                    << "page " << later << " started before page " << earlier << " was answered";
        }
    }
    EXPECT_EQ(ids(result->lernits).size(), 22u);
    EXPECT_EQ(ids(result->lernits).front(), 10);
    // The second id of page 11: 10 * 11 + 1.
    EXPECT_EQ(ids(result->lernits).back(), 111);
}

TEST_F(LernitAPIClientTest, TwoHundredPagesAtMostAndTheRestIsTruncated)
{
    // 201 is the smallest page count over the limit of 200, so exactly one page is left out.
    pages.page(1, test::json(test::lernitPage({1}, 1, 201, 201)));
    for (int p = 2; p <= 201; ++p)
        pages.page(p, test::json(test::lernitPage({p}, p, 201, 201)));
    const auto result = fetchCatalog();
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(pages.totalRequests(), 200);
    EXPECT_EQ(pages.requests(201), 0);
    // The advertised number stays as it was sent. Only loadedPageCount shows the limit, so the two
    // together tell how much is missing.
    EXPECT_EQ(result->lastPage, 201);
    EXPECT_EQ(result->loadedPageCount, 200);
    EXPECT_TRUE(result->isTruncated);
    EXPECT_FALSE(result->isComplete());
    EXPECT_LE(server.maxInFlight(), 4);
}

TEST_F(LernitAPIClientTest, PageFailingTwiceIsListedAndTheRestArrivesInPageOrder)
{
    serveCatalog(6);
    // Has to follow serveCatalog, whose answer for page 3 it replaces.
    pages.page(3, test::json(R"({"message":"down"})", 500));
    const auto result = fetchCatalog();
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(pages.requests(3), 2);
    EXPECT_EQ(result->failedPages, (QList<qint64> {3}));
    EXPECT_EQ(result->loadedPageCount, 5);
    // The ids 30 and 31 are missing and the rest closes up in page order; page 6, from the batch
    // after the failure, is still fetched.
    EXPECT_EQ(ids(result->lernits), (std::vector<qint64> {10, 11, 20, 21, 40, 41, 50, 51, 60, 61}));
    // One retry means one wait, here the client's default of 600 ms since no retryDelay is set.
    EXPECT_EQ(sleeps.waits(), (std::vector<std::chrono::milliseconds> {600ms}));
}

TEST_F(LernitAPIClientTest, WhichFailuresAreRetried)
{
    struct Case
    {
        int status;
        int requests;
    };
    // One request means the status is final, two that the page was tried once more. Of the 4xx
    // answers here only 408 and 425 are retried, as are both 5xx ones. Rate limiting has tests of
    // its own because it ends the whole fetch.
    for (const Case c : {Case {404, 1}, Case {400, 1}, Case {401, 1}, Case {410, 1}, Case {422, 1}, Case {408, 2},
             Case {425, 2}, Case {500, 2}, Case {503, 2}}) {
        test::PagedRoute route; // outlives the server that calls it
        test::HttpsTestServer other;
        other.server().Get("/api/v1/lernits", route.handler());
        // Page 1 succeeds and advertises a second page, so the status under test falls on a page
        // whose failure is listed and does not end the fetch.
        route.page(1, test::json(test::lernitPage({1}, 1, 2, 2)));
        route.page(2, test::json("{}", c.status));
        LernitAPIClient::Settings settings;
        settings.sleep = sleeps.sleep();
        const auto result = test::await(test::clientFor(other, std::move(settings)).fetchCatalog());
        ASSERT_TRUE(result.ok()) << c.status;
        EXPECT_EQ(route.requests(2), c.requests) << c.status;
        EXPECT_EQ(result->failedPages, (QList<qint64> {2})) << c.status;
    }
}

TEST_F(LernitAPIClientTest, RateLimitedTwiceFailsTheWholeFetch)
{
    serveCatalog(6);
    // Pages 2 to 5 form one batch and page 6 opens the next, so a count of 0 for page 6 shows that
    // the fetch stopped between them.
    pages.page(3, server.rateLimited("1"));
    const auto result = fetchCatalog();
    // A page that fails twice with a 500 is only listed in failedPages; a rate limit that persists
    // is returned as the error of the whole fetch.
    EXPECT_EQ(apiError(result), LernitAPIError::rateLimited());
    EXPECT_EQ(pages.requests(3), 2);
    EXPECT_EQ(pages.requests(6), 0); // the next batch never started
}

TEST_F(LernitAPIClientTest, RetryAfterChoosesTheWait)
{
    // Two rows below hold fixed dates instead of dates built from now. The one at 08:30:03 gives 3
    // s only while the fake clock stands at 08:30:00 of that day, so moving the clock means
    // changing the row.
    const QDateTime now = clock.now();
    struct Case
    {
        std::string retryAfter;
        std::chrono::milliseconds wait;
    };
    // Numbers are seconds and may have a fraction, a plus sign or hex form: 1.5 gives 1500 ms, and
    // 0x1p1 is 1 * 2 = 2 s. Dates count from the clock's now, and one in the past means no wait.
    // Waits end at 60 s, so 120 gives 60 s. A negative number, inf, nan or a word is not used, and
    // the default of 600 ms applies.
    const std::vector<Case> cases = {
        {"120", 60s},
        {"1.5", 1500ms},
        {"+2", 2s},
        {"0x1p1", 2s},
        {"0", 0ms},
        {core::formatHttpDate(now.addSecs(2)).toStdString(), 2s},
        {"Sunday, 02-Mar-25 08:30:05 GMT", 60s}, // a day ahead: capped
        {"Sat Mar  1 08:30:03 2025", 3s},
        {core::formatHttpDate(now.addSecs(-30)).toStdString(), 0ms},
        {"-5", 600ms},
        {"soon", 600ms},
        {"inf", 600ms},
        {"nan", 600ms},
        {"", 600ms},
    };
    for (const Case &c : cases) {
        // A recorder for each case, since the check below expects exactly one wait.
        test::RecordedSleeps recorded;
        test::PagedRoute route; // outlives the server that calls it
        test::HttpsTestServer other;
        other.server().Get("/api/v1/lernits", route.handler());
        // Both tries get this answer, so the fetch ends rate limited and the only wait is the one
        // between them. A wait of 0 ms is recorded too.
        route.page(1, other.rateLimited(c.retryAfter));
        LernitAPIClient::Settings settings;
        settings.sleep = recorded.sleep();
        settings.clock = clock.clock();
        const auto result = test::await(test::clientFor(other, std::move(settings)).fetchCatalog());
        EXPECT_EQ(apiError(result), LernitAPIError::rateLimited()) << c.retryAfter;
        EXPECT_EQ(recorded.waits(), (std::vector<std::chrono::milliseconds> {c.wait})) << c.retryAfter;
    }
}

TEST_F(LernitAPIClientTest, RetryWaitsTheConfiguredDelayAndThenSucceeds)
{
    // Atomic because the handler runs on a thread of the server. calls++ gives the value before
    // the increment: 0 on the first try, which gets the 503, and 1 on the second.
    std::atomic<int> calls = 0;
    pages.page(1, [&calls](const httplib::Request &, httplib::Response &response) {
        if (calls++ == 0)
            response.status = 503;
        else
            response.set_content(test::lernitPage({7}, 1, 1, 1), "application/json");
    });
    LernitAPIClient::Settings settings;
    settings.sleep = sleeps.sleep();
    // Differs from the default of 600 ms, so the 25 ms recorded below can only come from this
    // setting.
    settings.retryDelay = 25ms;
    const auto result = test::await(test::clientFor(server, std::move(settings)).fetchCatalog());
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(ids(result->lernits), (std::vector<qint64> {7}));
    EXPECT_EQ(sleeps.waits(), (std::vector<std::chrono::milliseconds> {25ms}));
}

TEST_F(LernitAPIClientTest, MalformedPagesFailAfterOneRetry)
{
    // All of these arrive with status 200, so only the content makes page 2 fail. A record without
    // an integer id fails its page, whereas a record over its size caps is merely dropped. Unlike
    // a 404, undecodable content is worth one more try.
    const std::vector<std::string> bodies = {
        R"({"data":[{"id":1}]})", // no "meta"
        R"({"data":[{"id":"x"}],"meta":{"current_page":2,"last_page":2,"per_page":1,"total":2}})", // no integer id
        R"({"data":[],"meta":{"current_page":2,"last_page":2.5,"per_page":1,"total":2}})", // not an integer
        R"({"data":[],"meta":{"current_page":2,"last_page":null,"per_page":1,"total":2}})",
        "<html><body>Maintenance</body></html>",
        "{\"data\":[",
    };
    for (const std::string &body : bodies) {
        test::PagedRoute route; // outlives the server that calls it
        test::HttpsTestServer other;
        other.server().Get("/api/v1/lernits", route.handler());
        route.page(1, test::json(test::lernitPage({1}, 1, 2, 2)));
        // The first character picks the content type, so the HTML body is sent as HTML. front()
        // needs a body that is not empty, which holds for the whole list.
        route.page(2, other.status(200, body, {}, body.front() == '<' ? "text/html" : "application/json"));
        LernitAPIClient::Settings settings;
        settings.sleep = sleeps.sleep();
        const auto result = test::await(test::clientFor(other, std::move(settings)).fetchCatalog());
        ASSERT_TRUE(result.ok()) << body;
        EXPECT_EQ(route.requests(2), 2) << body;
        EXPECT_EQ(result->failedPages, (QList<qint64> {2})) << body;
    }
}

TEST_F(LernitAPIClientTest, FirstPageErrorsEndTheFetchWithTheirText)
{
    struct Case
    {
        httplib::Server::Handler handler;
        QString text;
    };
    // Without page 1 the number of pages is unknown, so its failure is returned as the error and
    // not listed. The text "[]" is valid JSON, but it lacks the object with data and meta and ends
    // as undecodable.
    const std::vector<Case> cases = {
        {test::json("{}", 503), QStringLiteral("Varnel returned HTTP 503.")},
        {test::json("{}", 404), QStringLiteral("Varnel returned HTTP 404.")},
        {test::json("[]"), QStringLiteral("The Lernit data could not be decoded.")},
        {server.rateLimited(""), QStringLiteral("The Varnel API rate limit was reached. Try again shortly.")},
    };
    for (const Case &c : cases) {
        // Replaces the answer of the round before. All cases share one route, which works because
        // no request counts are checked here.
        pages.page(1, c.handler);
        const auto result = fetchCatalog();
        ASSERT_FALSE(result.ok());
        EXPECT_FALSE(result.error().isCancellation());
        EXPECT_EQ(result.error().message(), c.text);
    }
}

TEST_F(LernitAPIClientTest, TheSameIdOnTwoPagesIsKeptOnceAtItsFirstPlace)
{
    // The pages give 5, 6 and then 7, 5. The second 5 is skipped, not moved, which leaves 5, 6, 7.
    // This needs the pages joined by number and not by arrival, as both could differ within a
    // batch.
    pages.page(1, test::json(test::lernitPage({5, 6}, 1, 2, 4)));
    pages.page(2, test::json(test::lernitPage({7, 5}, 2, 2, 4)));
    const auto result = fetchCatalog();
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(ids(result->lernits), (std::vector<qint64> {5, 6, 7}));
    EXPECT_FALSE(result->isComplete()); // three received, four advertised
}

TEST_F(LernitAPIClientTest, TimeOutIsARetriedTransportFailureNotACancellation)
{
    serveCatalog(3);
    // Both tries of page 2 run into the 1 s limit, so this half takes about two seconds. Page 3 is
    // unaffected and the fetch still succeeds.
    pages.page(2, server.stalled());
    LernitAPIClient::Settings settings;
    settings.sleep = sleeps.sleep();
    // Runs out on the stalled answer: connecting and the handshake (a process's first is slow) each restart it.
    settings.requestTimeout = 1s;
    const auto result = test::await(test::clientFor(server, std::move(settings)).fetchCatalog());
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(pages.requests(2), 2);
    EXPECT_EQ(result->failedPages, (QList<qint64> {2}));

    // The same stall on page 1 has to surface as the error itself, with its kind kept as TimedOut.
    // The first settings object was moved into its client, so this fetch needs a new one.
    pages.page(1, server.stalled());
    LernitAPIClient::Settings again;
    again.sleep = sleeps.sleep();
    again.requestTimeout = 1s;
    const auto first = test::await(test::clientFor(server, std::move(again)).fetchCatalog());
    ASSERT_FALSE(first.ok());
    EXPECT_FALSE(first.error().isCancellation());
    ASSERT_TRUE(first.error().transportError());
    EXPECT_EQ(first.error().transportError()->kind, core::HttpError::Kind::TimedOut);
}

TEST_F(LernitAPIClientTest, TruncatedBodyFailsThePage)
{
    // Alone in its batch: with Qt 6.4 against this server, a connection dropped mid-answer now and
    // then fails a concurrent request of the same session too (rightly listed as failed as well).
    serveCatalog(2);
    const std::string body = test::lernitPage({20}, 2, 2, 4);
    // The answer announces the full length and sends half of it, so the page fails because the
    // connection ends early. Like other transport failures it gets one retry.
    pages.page(2, server.droppedBody(body.substr(0, body.size() / 2), body.size()));
    const auto result = fetchCatalog();
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(pages.requests(2), 2);
    EXPECT_EQ(result->failedPages, (QList<qint64> {2}));
    EXPECT_EQ(ids(result->lernits), (std::vector<qint64> {10, 11}));
}

TEST_F(LernitAPIClientTest, CancellingAStalledRequestIsTheCancellationError)
{
    serveCatalog(6);
    pages.page(4, server.stalled());
    core::CancelToken cancel;
    // Runs from the event loop while the fetch is being awaited. The lambda holds a copy of the
    // token, and cancelling that copy reaches the fetch because copies share one state.
    QTimer::singleShot(100ms, [cancel] { cancel.cancel(); });
    const auto result = fetchCatalog(cancel);
    ASSERT_FALSE(result.ok());
    // Pages received before the cancel are given up: a cancelled fetch returns no partial result.
    // Page 6 belongs to the batch after the stalled one and is not requested.
    EXPECT_TRUE(result.error().isCancellation());
    EXPECT_EQ(pages.requests(6), 0);
}

namespace {

// Cancels the token it is given as soon as it is asked to wait, then waits for real.
QCoro::Task<bool> cancelDuringWait(std::chrono::milliseconds duration, core::CancelToken cancel)
{
    // The timer is set before the wait begins, since nothing after the co_await would run until
    // the wait is over. The wait gets the same token and so ends early.
    QTimer::singleShot(10ms, [cancel] { cancel.cancel(); });
    co_return co_await core::sleepFor(duration, cancel);
}

} // namespace

TEST_F(LernitAPIClientTest, CancellingDuringTheRetryWaitIsTheCancellationError)
{
    pages.page(1, test::json("{}", 503));
    LernitAPIClient::Settings settings;
    settings.sleep = &cancelDuringWait;
    // Far longer than the 10 ms until the cancel, so the test ends soon only if the cancel cuts
    // the wait short. One request in all shows that no second try followed.
    settings.retryDelay = 30s;
    const auto result = test::await(test::clientFor(server, std::move(settings)).fetchCatalog());
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().isCancellation());
    EXPECT_EQ(pages.requests(1), 1);
}

TEST_F(LernitAPIClientTest, AlreadyCancelledSendsNothing)
{
    // Page 1 would answer if asked, so a count of 0 shows that the token is looked at before the
    // first request.
    serveCatalog(1);
    core::CancelToken cancel;
    cancel.cancel();
    const auto result = fetchCatalog(cancel);
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().isCancellation());
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(LernitAPIClientTest, OneLernitIsReadFromItsEnvelopeWithoutRetry)
{
    // A single record must come inside "data". 42 does, 43 is sent bare and is refused as
    // malformed, and 44 is rate limited.
    test::PathCounter counter;
    server.get("/api/v1/lernits/42",
        counter.counted(test::json(test::compact(QJsonObject {{"data", test::lernitJson(42, "Dr. Ana Lima")}}))));
    server.get("/api/v1/lernits/43", counter.counted(test::json(test::compact(test::lernitJson(43)))));
    server.get("/api/v1/lernits/44", counter.counted(server.rateLimited("1")));

    const auto found = test::await(client().fetchLernit(42));
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found->id(), 42);
    EXPECT_EQ(found->instructorName(), QStringLiteral("Dr. Ana Lima"));

    const auto bare = test::await(client().fetchLernit(43));
    ASSERT_FALSE(bare.ok());
    EXPECT_EQ(*bare.error().apiError(), LernitAPIError::malformedData());

    const auto limited = test::await(client().fetchLernit(44));
    ASSERT_FALSE(limited.ok());
    EXPECT_EQ(*limited.error().apiError(), LernitAPIError::rateLimited());
    // The answer offers a Retry-After of 1, yet a single fetch makes no second try. The empty list
    // of waits covers all three fetches above.
    EXPECT_EQ(counter.count("/api/v1/lernits/44"), 1);
    EXPECT_TRUE(sleeps.waits().empty());
}

TEST_F(LernitAPIClientTest, CoursePagesComeOneAfterAnotherAndOneFailureFailsAll)
{
    // Each page holds one course, so the number of pages serves as the total as well. Page 3
    // carries id 103.
    const auto coursePage = [](int page, int last) {
        QJsonArray rows {QJsonObject {{"id", 100 + page}, {"title", "Course"}}};
        return test::pageBody(rows, page, last, last);
    };
    for (int p = 1; p <= 4; ++p) {
        courses.page(p, [this, p, coursePage](const httplib::Request &, httplib::Response &response) {
            // Keeps each request open for a while, so a client asking for course pages side by
            // side would raise the peak above 1.
            server.pause(20ms);
            response.set_content(coursePage(p, 4), "application/json");
        });
    }
    const auto all = test::await(client().fetchCourses());
    ASSERT_TRUE(all.ok());
    EXPECT_EQ(all->courses.size(), 4);
    EXPECT_EQ(all->loadedPageCount, 4);
    EXPECT_EQ(all->lastPage, 4);
    EXPECT_EQ(server.maxInFlight(), 1);

    // Only the answer changes; the route's counts go on from the first fetch. A lost course page
    // fails the fetch, where the catalogue would list it and carry on.
    courses.page(2, test::json("{}", 503));
    const auto failed = test::await(client().fetchCourses());
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(*failed.error().apiError(), LernitAPIError::server(503));
    EXPECT_EQ(courses.requests(2), 2); // once per fetch: no retry
    EXPECT_EQ(courses.requests(3), 1); // only the first fetch got this far
}

TEST_F(LernitAPIClientTest, FeaturedRowsReadFromEveryEnvelopeShape)
{
    // The same rows are served bare and inside "data", and both forms must read alike.
    const QJsonArray rows {test::lernitJson(1), test::lernitJson(2)};
    server.get("/api/v1/featured/lernits", test::json(test::compact(rows)));
    server.get("/api/v1/featured/wrapped", test::json(test::compact(QJsonObject {{"data", rows}})));
    // The first row is good and the second has a text as its id. The list fails as a whole instead
    // of shrinking to the one good row.
    server.get("/api/v1/featured/broken",
        test::json(test::compact(QJsonObject {{"data", QJsonArray {test::lernitJson(1), QJsonObject {{"id", "x"}}}}})));

    const auto bare = test::await(client().fetchFeatured<Lernit>(QStringLiteral("lernits")));
    const auto wrapped = test::await(client().fetchFeatured<Lernit>(QStringLiteral("wrapped")));
    ASSERT_TRUE(bare.ok());
    ASSERT_TRUE(wrapped.ok());
    EXPECT_EQ(ids(*bare), (std::vector<qint64> {1, 2}));
    EXPECT_EQ(*bare, *wrapped);

    const auto broken = test::await(client().fetchFeatured<Lernit>(QStringLiteral("broken")));
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(*broken.error().apiError(), LernitAPIError::malformedData());
}

TEST(LernitAPIError, TextsAndEquality)
{
    EXPECT_EQ(LernitAPIError::server(502).message(), QStringLiteral("Varnel returned HTTP 502."));
    EXPECT_EQ(LernitAPIError::invalidResponse().message(),
        QStringLiteral("Varnel returned an invalid response."));
    EXPECT_EQ(LernitAPIError::malformedData().message(),
        QStringLiteral("The Lernit data could not be decoded."));
    EXPECT_EQ(LernitAPIError::rateLimited().message(),
        QStringLiteral("The Varnel API rate limit was reached. Try again shortly."));
    // Equality includes the status, which the tests that compare with server(503) depend on.
    EXPECT_EQ(LernitAPIError::server(500), LernitAPIError::server(500));
    EXPECT_NE(LernitAPIError::server(500), LernitAPIError::server(501));
    EXPECT_NE(LernitAPIError::malformedData(), LernitAPIError::invalidResponse());
}

TEST(LernitAPIClient, AddressesFollowTheApiBase)
{
    LernitAPIClient::Settings settings;
    settings.apiBase = QUrl(QStringLiteral("https://varnel.example/api/v1"));
    const LernitAPIClient client(std::move(settings));
    // The list name is added after v1. Resolving it as a relative URL would replace v1, because
    // the base has no slash at its end.
    EXPECT_EQ(client.baseURL(), QUrl(QStringLiteral("https://varnel.example/api/v1/lernits")));
    EXPECT_EQ(client.coursesURL(), QUrl(QStringLiteral("https://varnel.example/api/v1/courses")));
    EXPECT_EQ(client.featuredURL(), QUrl(QStringLiteral("https://varnel.example/api/v1/featured")));
}

TEST_F(LernitAPIClientTest, RecordsOverTheirCapsAreDroppedAndCounted)
{
    const auto addresses = [](int count) {
        QJsonArray list;
        for (int i = 0; i < count; ++i)
            list.append(QStringLiteral("https://example.org/quiz/%1").arg(i));
        return list;
    };
    const QString longest(100'000, QLatin1Char('d'));
    struct Row
    {
        const char *what;
        QJsonObject record;
        bool kept;
    };
    // The rows lie on both sides of each cap. 100,000 characters in one text pass and 100,001 do
    // not; 500 addresses pass and 1,000 do not. Three texts of 90,000 each pass alone, but their
    // 270,000 together are too much for one record.
    const std::vector<Row> rows = {
        {"plain record", test::lernitJson(1), true},
        {"description one past the text cap",
            QJsonObject {{"id", 2}, {"title", "T"}, {"description", QString(longest + QLatin1Char('d'))}}, false},
        {"description at the text cap", QJsonObject {{"id", 3}, {"title", "T"}, {"description", longest}}, true},
        {"1,000 quiz addresses", QJsonObject {{"id", 4}, {"title", "T"}, {"quiz_urls", addresses(1000)}}, false},
        {"three texts just under the cap but too much together",
            QJsonObject {{"id", 5}, {"title", longest.left(90'000)}, {"summary", longest.left(90'000)},
                {"description", longest.left(90'000)}},
            false},
        {"500 Brevix addresses", QJsonObject {{"id", 6}, {"title", "T"}, {"brevix_urls", addresses(500)}}, true},
    };
    QJsonArray data;
    std::vector<qint64> kept;
    for (const Row &row : rows) {
        // The expected ids come from the table itself: 1, 3 and 6 are kept, and three of the six
        // records count as dropped.
        data.append(row.record);
        if (row.kept)
            kept.push_back(row.record.value("id").toInteger());
    }
    pages.page(1, test::json(test::pageBody(data, 1, 1, qint64(rows.size()))));

    const auto result = fetchCatalog();
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(ids(result->lernits), kept);
    EXPECT_EQ(result->droppedRecords, qint64(rows.size() - kept.size()));
    EXPECT_FALSE(result->isComplete());
    // A plain description is held once: the display text shares it.
    const Lernit &atCap = result->lernits.at(1);
    // Index 1 is id 3, the record at the text cap, so a kept row added before it would shift this.
    // constData() is compared as an address: equal pointers mean both strings use one buffer
    // through Qt's implicit sharing.
    EXPECT_EQ(atCap.displayDescription().constData(), atCap.description().constData());

    // A course with more linked Lernits than a list may hold is dropped the same way.
    QJsonArray chapters;
    // One more than the 500 entries that the Brevix row above was allowed.
    for (int i = 0; i < 501; ++i)
        chapters.append(QJsonObject {{"id", i}});
    courses.page(1,
        test::json(test::pageBody(QJsonArray {QJsonObject {{"id", 7}, {"title", "Kept"}},
                                      QJsonObject {{"id", 8}, {"title", "Huge"}, {"linked_lernits", chapters}}},
            1, 1, 2)));
    const auto courseResult = test::await(client().fetchCourses());
    ASSERT_TRUE(courseResult.ok());
    ASSERT_EQ(courseResult->courses.size(), 1);
    EXPECT_EQ(courseResult->courses.first().id(), 7);
    EXPECT_EQ(courseResult->droppedRecords, 1);
}

// Records each within their caps, but together more than one fetch may hold (a cap of 1 MiB
// here, so the test stays quick): 30 pages of 20 records of 8,000 characters (about 10 MB once
// read) end the fetch with its own sentence, and the pages after the cap are not requested.
TEST_F(LernitAPIClientTest, AFetchPastItsMemoryCapFailsWithItsOwnSentence)
{
    // Read by client() on each call, so it applies to both fetches below.
    fetchCap = qint64(1) << 20;
    const QString description(8'000, QLatin1Char('w'));
    // A page holds 20 * 8,000 = 160,000 characters, about 320,000 bytes as UTF-16. Three pages
    // stay under the 1,048,576 bytes of the cap and the fourth goes past it.
    const auto fatPage = [&](int page, int last) {
        QJsonArray rows;
        for (int i = 0; i < 20; ++i)
            rows.append(QJsonObject {{"id", page * 100 + i}, {"title", "T"}, {"description", description}});
        return test::pageBody(rows, page, last, 20 * last);
    };
    for (int p = 1; p <= 30; ++p) {
        pages.page(p, test::json(fatPage(p, 30)));
        courses.page(p, test::json(fatPage(p, 30)));
    }

    for (const bool isCourses : {false, true}) {
        SCOPED_TRACE(isCourses ? "courses" : "catalogue");
        // The two fetches return different result types, so the failure is copied out to let both
        // share the checks below.
        std::optional<LernitAPIFailure> failure;
        if (isCourses) {
            const auto result = test::await(client().fetchCourses());
            ASSERT_FALSE(result.ok());
            failure = result.error();
        } else {
            const auto result = fetchCatalog();
            ASSERT_FALSE(result.ok());
            failure = result.error();
        }
        ASSERT_TRUE(failure->apiError());
        // Unlike the limit of 200 pages, which gives a truncated result, the memory cap fails the
        // fetch and returns no records.
        EXPECT_EQ(*failure->apiError(), LernitAPIError::tooLarge());
        EXPECT_EQ(
            failure->apiError()->message(), QStringLiteral("Varnel sent more catalogue data than this app can hold."));
        // Page 10 opens the third catalogue batch, after 2 to 5 and 6 to 9. The check therefore
        // leaves room for requests already under way when the cap is passed.
        EXPECT_EQ((isCourses ? courses : pages).requests(10), 0);
    }
}
