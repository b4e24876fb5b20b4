// The catalogue client against peers that attack it. Each row ends quickly with a clear error; the
// body cap, the value cap and the deadline stop them early (bench/HostileMemoryBench prints the
// memory peaks). The 2 GB bodies are made as they are sent, never held in memory.

#include "CatalogueServer.h"
#include "support/Await.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace catalogue;
using namespace std::chrono_literals;

namespace {

// Decides which side of the failure is checked: Malformed is looked for as an API error, the other
// three as kinds of transport error.
enum class Expected { TooLarge, Malformed, TimedOut, Transport };

// Builds a single page whose records are empty objects: a count of 2 gives {"data":[{},{}],...}. A
// record takes three bytes with its comma, and 200 more cover the wrapper, so the string does not
// grow again while it is filled. A million records make about 3 MB.
std::string manyRecords(int count)
{
    std::string body = "{\"data\":[";
    body.reserve(size_t(count) * 3 + 200);
    for (int i = 0; i < count; ++i)
        body += i ? ",{}" : "{}";
    return body + "],\"meta\":{\"current_page\":1,\"last_page\":1,\"per_page\":20,\"total\":1}}";
}

// Opens and closes the same number of brackets, so a depth of 2 gives "data":[[]]. The text is
// balanced JSON, and a million levels take only 2 MB.
std::string deepNesting(int depth)
{
    return "{\"data\":" + std::string(size_t(depth), '[') + std::string(size_t(depth), ']')
        + ",\"meta\":{\"current_page\":1,\"last_page\":1,\"per_page\":20,\"total\":1}}";
}

} // namespace

TEST(HostilePeer, EveryAttackEndsQuicklyWithAClearError)
{
    test::HttpsTestServer server;
    // The address of the route that serves the rows, so the redirect row sends the client back to
    // where it came from.
    const std::string self = server.url(QStringLiteral("/api/v1/lernits?page=1")).toString().toStdString();
    struct Row
    {
        const char *name;
        httplib::Server::Handler handler;
        Expected expected;
    };
    const std::vector<Row> rows = {
        {"2 GB with a length", server.hugeBody(uint64_t(2) << 30, test::HttpsTestServer::Framing::Length),
            Expected::TooLarge},
        {"2 GB without a length", server.hugeBody(uint64_t(2) << 30, test::HttpsTestServer::Framing::Chunked),
            Expected::TooLarge},
        {"gzip bomb", server.gzipBomb(uint64_t(2) << 30), Expected::TooLarge},
        {"1,000,000 records", server.status(200, manyRecords(1'000'000), {}, "application/json"), Expected::Malformed},
        {"deep nesting", server.status(200, deepNesting(1'000'000), {}, "application/json"), Expected::Malformed},
        {"trickle", server.trickle(100ms), Expected::TimedOut},
        {"redirect loop", server.redirect(self), Expected::Transport},
    };
    // httplib takes the first route that matches: one route hands each request to the row's handler.
    std::mutex mutex;
    // Written by the test's thread and read by the server's threads, hence the mutex on both
    // sides.
    httplib::Server::Handler current;
    server.get("/api/v1/lernits", [&](const httplib::Request &request, httplib::Response &response) {
        httplib::Server::Handler handler;
        {
            // Only the copying is locked. A handler may go on sending for a long time, and the
            // next row must be able to install its own meanwhile.
            std::lock_guard lock(mutex);
            handler = current;
        }
        handler(request, response);
    });
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        {
            std::lock_guard lock(mutex);
            current = row.handler;
        }
        test::RecordedSleeps sleeps;
        // Built anew for each row together with the client, so no state of a client passes from
        // one row to the next. The deadline of 6 s lies below the timeout of 10 s, so it is the
        // first of the two that can run out.
        LernitAPIClient::Settings settings;
        settings.requestTimeout = 10s;
        settings.requestDeadline = 6s;
        settings.sleep = sleeps.sleep();
        const LernitAPIClient client = test::clientFor(server, settings);
        QElapsedTimer clock;
        clock.start();
        const auto result = test::await(client.fetchCatalog());
        // Five times the deadline: loose enough for a slow machine, yet it fails a row that goes
        // on long after it should have been stopped.
        EXPECT_LT(clock.elapsed(), 30000);
        // A fatal check leaves the whole test, so a row that unexpectedly succeeds also ends the
        // rows after it. The error may only be read once this has passed.
        ASSERT_FALSE(result.ok());
        const LernitAPIFailure &failure = result.error();
        EXPECT_FALSE(failure.message().isEmpty());
        switch (row.expected) {
        case Expected::Malformed:
            ASSERT_NE(failure.apiError(), nullptr);
            EXPECT_EQ(*failure.apiError(), LernitAPIError::malformedData());
            break;
        case Expected::TooLarge:
        case Expected::TimedOut:
        case Expected::Transport: {
            ASSERT_NE(failure.transportError(), nullptr) << failure.message().toStdString();
            const core::HttpError::Kind kind = row.expected == Expected::TooLarge ? core::HttpError::Kind::TooLarge
                : row.expected == Expected::TimedOut                              ? core::HttpError::Kind::TimedOut
                                                                                  : core::HttpError::Kind::Transport;
            EXPECT_EQ(failure.transportError()->kind, kind) << failure.message().toStdString();
            break;
        }
        }
    }
}

// A catalogue far larger than any real one: the client stops asking for pages at its record cap
// and says the result is truncated.
TEST(HostilePeer, TheWholeCatalogueIsCapped)
{
    test::HttpsTestServer server;
    const int perPage = 1000;
    // Together with the page size this announces 200,000 records, ten times the 20,000 the client
    // is expected to keep.
    const int lastPage = 200;
    server.get("/api/v1/lernits", [&](const httplib::Request &request, httplib::Response &response) {
        const int page = std::atoi(request.get_param_value("page").c_str());
        QJsonArray rows;
        // Ids follow from the page, 1000 to 1999 on page 1 and 2000 to 2999 on page 2, so no
        // record repeats and the final count cannot be lowered by duplicates.
        for (int i = 0; i < perPage; ++i)
            rows.append(QJsonObject {{"id", qint64(page) * perPage + i}, {"title", "T"}, {"summary", "S"}});
        response.set_content(test::pageBody(rows, page, lastPage, qint64(perPage) * lastPage), "application/json");
    });
    test::RecordedSleeps sleeps;
    LernitAPIClient::Settings settings;
    settings.sleep = sleeps.sleep();
    const LernitAPIClient client = test::clientFor(server, settings);
    const auto result = test::await(client.fetchCatalog());
    // Reaching the cap is a success with a mark on it, not an error.
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(result->isTruncated);
    EXPECT_EQ(result->lernits.size(), 20'000);
    // Twenty full pages reach the cap; the bound allows four more, but not a walk through all 200.
    EXPECT_LE(result->loadedPageCount, 24);
}
