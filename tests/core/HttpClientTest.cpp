/*
 * Drives the HTTP client against a local HTTPS server. A test registers handlers on the server,
 * sends a request and awaits the coroutine's result, so each case reads from top to bottom
 * although the transfer is asynchronous. Any answer with a status counts as success; failures to
 * get an answer come back as an error whose kind the tests check. The server also counts requests,
 * which lets tests prove that something was not sent.
 */
#include "core/HttpClient.h"

#include "support/Await.h"
#include "support/HttpsTestServer.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

using namespace core;
using namespace std::chrono_literals;

namespace {

class HttpClientTest : public ::testing::Test
{
protected:
    // Without this the TLS handshake with the test server fails, as the test with a second client
    // shows.
    HttpClientTest() { client.addTrustedAuthorities(server.authorities()); }

    HttpRequest get(const QString &path) const
    {
        HttpRequest request;
        request.url = server.url(path);
        return request;
    }

    // Blocks until the coroutine has finished. The default token is a fresh one that nobody else
    // holds, so such a request cannot be cancelled from outside.
    Result<HttpResponse, HttpError> send(HttpRequest request, CancelToken cancel = {})
    {
        return test::await(client.send(std::move(request), std::move(cancel)));
    }

    // Members are destroyed in reverse order of declaration; swapping these two would take the
    // server away from a client that still exists.
    test::HttpsTestServer server;
    HttpClient client; // destroyed before the server
};

HttpError::Kind kindOf(const Result<HttpResponse, HttpError> &result)
{
    EXPECT_FALSE(result.ok());
    return result.ok() ? HttpError::Kind::Transport : result.error().kind;
}

} // namespace

TEST_F(HttpClientTest, ReturnsStatusHeadersAndBody)
{
    // Copies a request header into the answer, so one exchange proves that headers travel both
    // ways.
    server.get("/hello", [](const httplib::Request &request, httplib::Response &response) {
        response.set_header("X-Echo", request.get_header_value("X-Request"));
        response.set_content("hello, world", "text/plain");
    });
    HttpRequest request = get(QStringLiteral("/hello"));
    request.headers.append(HttpHeader("X-Request", "abc"));

    const auto result = send(request);
    ASSERT_TRUE(result.ok()) << result.error().message.toStdString();
    EXPECT_EQ(result->status, 200);
    EXPECT_TRUE(result->isSuccess());
    EXPECT_EQ(result->body, "hello, world");
    // Lookups use a different case from the one the server sent, since header names are
    // case-insensitive.
    EXPECT_EQ(result->header("x-echo"), "abc");
    EXPECT_EQ(result->header("CONTENT-TYPE"), "text/plain");
    EXPECT_FALSE(result->hasHeader("X-Absent"));
    EXPECT_EQ(result->url, request.url);
}

TEST_F(HttpClientTest, SendsTheMethodAndBody)
{
    // Joins method, content type and body with spaces, so one comparison covers all three.
    const auto echo = [](const httplib::Request &request, httplib::Response &response) {
        response.set_content(request.method + " " + request.get_header_value("Content-Type") + " " + request.body,
            "application/octet-stream");
    };
    server.server()
        .Post("/echo", echo)
        .Put("/echo", echo)
        .Patch("/echo", echo)
        .Delete("/echo", echo)
        .Get("/echo", echo);
    for (const QByteArray method : {"POST", "PUT", "PATCH", "DELETE"}) {
        HttpRequest request = get(QStringLiteral("/echo"));
        request.method = method;
        request.headers.append(HttpHeader("Content-Type", "application/json"));
        request.body = "{\"a\":1}";
        const auto result = send(request);
        ASSERT_TRUE(result.ok()) << method.constData();
        EXPECT_EQ(result->body, method + " application/json {\"a\":1}");
    }
    // With neither content type nor body both separating spaces remain, hence "GET" followed by
    // two of them.
    const auto plainGet = send(get(QStringLiteral("/echo")));
    ASSERT_TRUE(plainGet.ok());
    EXPECT_EQ(plainGet->body, "GET  ");
}

TEST_F(HttpClientTest, ErrorStatusesAreResponsesNotErrors)
{
    struct Case
    {
        int status;
        httplib::Headers headers;
    };
    // Retry-After appears in both of its forms, seconds and a date; the client hands over the raw
    // text of either.
    const std::vector<Case> cases = {
        {400, {}},
        {401, {{"WWW-Authenticate", "Bearer"}}},
        {404, {}},
        {429, {{"Retry-After", "12"}}},
        {500, {}},
        {503, {{"Retry-After", "Wed, 21 Oct 2015 07:28:00 GMT"}}},
    };
    // QNetworkReply reports statuses such as 404 as errors of its own. The client has to separate
    // them from failed transfers and still deliver the status, headers and body.
    for (const Case &c : cases) {
        const std::string path = "/status/" + std::to_string(c.status);
        server.get(path, server.status(c.status, "{\"error\":true}", c.headers, "application/json"));
        const auto result = send(get(QString::fromStdString(path)));
        ASSERT_TRUE(result.ok()) << c.status << ": " << result.error().message.toStdString();
        EXPECT_EQ(result->status, c.status);
        EXPECT_FALSE(result->isSuccess());
        EXPECT_EQ(result->body, "{\"error\":true}") << c.status;
        // The name is lowered before the lookup, so Retry-After is asked for as retry-after. Cases
        // without extra headers skip this loop.
        for (const auto &[name, value] : c.headers)
            EXPECT_EQ(result->header(QByteArray::fromStdString(name).toLower()), QByteArray::fromStdString(value));
    }
}

TEST_F(HttpClientTest, CookiesAreNeitherKeptNorSent)
{
    server.get("/set", [](const httplib::Request &, httplib::Response &response) {
        response.set_header("Set-Cookie", "session=secret; Path=/");
        response.set_content("ok", "text/plain");
    });
    server.get("/check", [](const httplib::Request &request, httplib::Response &response) {
        response.set_content(request.has_header("Cookie") ? "cookie" : "none", "text/plain");
    });
    // The order matters: both requests go through the same client, so a cookie jar would have the
    // cookie ready for the second.
    ASSERT_TRUE(send(get(QStringLiteral("/set"))).ok());
    const auto result = send(get(QStringLiteral("/check")));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->body, "none");
}

TEST_F(HttpClientTest, InactivityTimeOutIsTimedOutNotCancelled)
{
    server.get("/stall", server.stalled());
    HttpRequest request = get(QStringLiteral("/stall"));
    // The handler stays silent far longer than this, so only the time-out can end the request.
    request.timeout = 300ms;
    const auto result = send(request);
    EXPECT_EQ(kindOf(result), HttpError::Kind::TimedOut);
    // A time-out is a failure to report, while a cancellation is the caller's own wish; code that
    // ignores cancellations must not swallow this one.
    EXPECT_FALSE(result.error().isCancellation());
    EXPECT_EQ(result.error().code, QNetworkReply::TimeoutError);
}

TEST_F(HttpClientTest, TimeOutRestartsWithEveryByte)
{
    // Longer in total than the time-out, but never silent for that long. The pauses are a twelfth
    // of the time-out, so that a busy machine's late wake-ups cannot add up to a silence.
    const std::vector<std::string> drops {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n",
        "o", "p", "q", "r", "s", "t"};
    // Twenty drops 25 ms apart take about 500 ms. If the 300 ms ran from the start of the request,
    // the body would break off near the twelfth letter.
    server.get("/drip", server.slowBody(drops, 25ms));
    HttpRequest request = get(QStringLiteral("/drip"));
    request.timeout = 300ms;
    const auto result = send(request);
    ASSERT_TRUE(result.ok()) << result.error().message.toStdString();
    EXPECT_EQ(result->body, "abcdefghijklmnopqrst");
}

TEST_F(HttpClientTest, CancellingDuringTheTransferIsCancelled)
{
    server.get("/stall", server.stalled());
    CancelToken cancel;
    // The lambda holds a copy of the token, and copies share one state. The timer fires inside the
    // event loop that the await below keeps running.
    QTimer::singleShot(100ms, [cancel] { cancel.cancel(); });
    const auto result = send(get(QStringLiteral("/stall")), cancel);
    EXPECT_EQ(kindOf(result), HttpError::Kind::Cancelled);
    EXPECT_TRUE(result.error().isCancellation());
}

TEST_F(HttpClientTest, CancellingFromAnotherThreadIsCancelled)
{
    server.get("/stall", server.stalled());
    CancelToken parent;
    // The cancellation starts on a thread that does not own the client's network objects, and it
    // has to reach a request that holds only a child of the token.
    std::thread canceller([parent] {
        std::this_thread::sleep_for(100ms);
        parent.cancel();
    });
    const auto result = send(get(QStringLiteral("/stall")), parent.child());
    // A std::thread destroyed while still joinable terminates the process, so the join comes
    // before anything that could leave the test.
    canceller.join();
    EXPECT_EQ(kindOf(result), HttpError::Kind::Cancelled);
}

TEST_F(HttpClientTest, AnAlreadyCancelledTokenSendsNothing)
{
    server.get("/hello", server.status(200, "hi"));
    CancelToken cancel;
    cancel.cancel();
    const auto result = send(get(QStringLiteral("/hello")), cancel);
    EXPECT_EQ(kindOf(result), HttpError::Kind::Cancelled);
    // The error kind alone would not show whether the request had already gone out; the count
    // does.
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(HttpClientTest, ServerIsNotTrustedWithoutItsAuthority)
{
    server.get("/hello", server.status(200, "hi"));
    // A separate client that was never told of the server's authority.
    HttpClient stranger;
    HttpRequest request = get(QStringLiteral("/hello"));
    const auto result = test::await(stranger.send(request));
    EXPECT_EQ(kindOf(result), HttpError::Kind::Transport);
    EXPECT_EQ(result.error().code, QNetworkReply::SslHandshakeFailedError);
    // The handshake fails before any HTTP is exchanged, so not even the request line reaches the
    // server.
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(HttpClientTest, PlainHttpAndOtherSchemesAreRefusedBeforeAnySocketOpens)
{
    // A real listener stands behind the http URL, so a connection opened by mistake would be
    // noticed instead of failing silently.
    QTcpServer plain;
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost));
    const QUrl plainUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(plain.serverPort()));
    // The file and data URLs are ones QNetworkAccessManager could serve itself without a network.
    // The last one has the right scheme but no host, and counts as the same kind of error.
    const QList<QUrl> refused
        = {plainUrl, QUrl(QStringLiteral("file:///etc/hostname")), QUrl(QStringLiteral("data:text/plain,hi")),
            QUrl(QStringLiteral("not a url")), QUrl(QStringLiteral("https:///no-host"))};
    for (const QUrl &url : refused) {
        HttpRequest request;
        request.url = url;
        const auto result = send(request);
        EXPECT_EQ(kindOf(result), HttpError::Kind::InsecureScheme) << url.toString().toStdString();
    }
    // Waits up to 100 ms for a connection that must not come.
    EXPECT_FALSE(plain.waitForNewConnection(100));

    // Allowed on request (a local server the learner marked): the connection is made.
    HttpRequest allowed;
    allowed.url = plainUrl;
    allowed.plainHttp = PlainHttp::Allowed;
    // The listener never answers, so the request cancels itself as soon as the connection arrives.
    // Ending as Cancelled therefore proves that the socket was opened; a refusal would give
    // InsecureScheme.
    CancelToken cancel;
    QObject::connect(&plain, &QTcpServer::newConnection, [cancel] { cancel.cancel(); });
    EXPECT_EQ(kindOf(send(allowed, cancel)), HttpError::Kind::Cancelled);
}

TEST_F(HttpClientTest, ManualRedirectReturnsTheRedirectItself)
{
    server.get("/from", server.redirect("/to", 302));
    server.get("/to", server.status(200, "target"));
    // The request leaves its redirect setting alone, so this also fixes the default: hand the 302
    // to the caller.
    const auto result = send(get(QStringLiteral("/from")));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->status, 302);
    EXPECT_EQ(result->header("location"), "/to");
    // A single request means that /to was never fetched.
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(HttpClientTest, FollowedRedirectEndsAtTheTargetButNeverOnPlainHttp)
{
    server.get("/from", server.redirect("/to", 307));
    server.get("/to", server.status(200, "target"));
    HttpRequest request = get(QStringLiteral("/from"));
    request.redirects = Redirects::Follow;
    const auto result = send(request);
    ASSERT_TRUE(result.ok()) << result.error().message.toStdString();
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->body, "target");
    // After a followed redirect the response carries the final URL, not the one that was asked
    // for.
    EXPECT_EQ(result->url, server.url(QStringLiteral("/to")));

    // The request still follows redirects and its own URL is HTTPS, so it passes the scheme check.
    // The step down to plain HTTP happens during the transfer and therefore ends as Transport, not
    // InsecureScheme.
    server.get("/down", server.redirect("http://127.0.0.1:1/plain", 302));
    request.url = server.url(QStringLiteral("/down"));
    EXPECT_EQ(kindOf(send(request)), HttpError::Kind::Transport);
}

TEST_F(HttpClientTest, BodiesAboveTheLimitAreTooLarge)
{
    const std::string body(1000, 'x');
    server.get("/declared", server.status(200, body, {}, "application/octet-stream"));
    server.get("/compressed", server.status(200, body, {}, "text/plain")); // 1000 bytes once decoded
    // Sent as 600 and then 400 bytes without a declared length, so the client can only find out by
    // counting.
    server.get("/chunked", server.slowBody({body.substr(0, 600), body.substr(600)}, 1ms));
    struct Case
    {
        const char *path;
        qint64 limit;
        bool ok;
    };
    // The limit is inclusive: 1000 bytes pass at 1000 and fail at 999. For the chunked body at 999
    // the first 600 bytes still fit and the second piece goes over. The compressed body is
    // measured by its decoded size, however few bytes travelled.
    const Case cases[] = {
        {"/declared", 999, false},
        {"/declared", 1000, true},
        {"/compressed", 999, false},
        {"/compressed", 1000, true},
        {"/chunked", 999, false},
        {"/chunked", 1000, true},
    };
    for (const Case &c : cases) {
        HttpRequest request = get(QString::fromLatin1(c.path));
        request.maxBodyBytes = c.limit;
        const auto result = send(request);
        EXPECT_EQ(result.ok(), c.ok) << c.path << " " << c.limit;
        if (c.ok)
            EXPECT_EQ(result->body.size(), 1000);
        else
            EXPECT_EQ(kindOf(result), HttpError::Kind::TooLarge) << c.path << " " << c.limit;
    }
}

TEST_F(HttpClientTest, TruncatedBodyIsATransportError)
{
    server.get("/dropped", server.droppedBody("partial", 100));
    // The offset is the number of bytes written so far. The first call writes seven; the next sees
    // offset 7 and returns false, which makes httplib give up the connection. With no declared
    // length, the missing last chunk is the only sign that the body is incomplete.
    server.get("/dropped-chunked", [](const httplib::Request &, httplib::Response &response) {
        response.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink &sink) {
            return offset == 0 && sink.write("partial", 7); // then closes without the last chunk
        });
    });
    // The part that did arrive must not be passed off as a complete, shorter body.
    for (const char *path : {"/dropped", "/dropped-chunked"}) {
        const auto result = send(get(QString::fromLatin1(path)));
        EXPECT_EQ(kindOf(result), HttpError::Kind::Transport) << path;
    }
}

TEST_F(HttpClientTest, StreamYieldsChunksInOrderThenTheEnd)
{
    server.get("/events", server.slowBody({"one\n", "two\n", "three\n"}, 60ms, "text/event-stream"));
    // Awaiting open() gives the status and headers; the body is then pulled piece by piece with
    // next().
    auto opened = test::await(client.open(get(QStringLiteral("/events"))));
    ASSERT_TRUE(opened.ok()) << opened.error().message.toStdString();
    const std::shared_ptr<HttpStream> stream = *opened;
    EXPECT_EQ(stream->response().status, 200);
    EXPECT_EQ(stream->response().header("content-type"), "text/event-stream");
    // The body stays empty here because its bytes are handed out through next() alone.
    EXPECT_TRUE(stream->response().body.isEmpty());

    QByteArray body;
    int chunks = 0;
    // Each next() has three outcomes: an error, a chunk, or an empty optional for the regular end.
    // A chunk is never empty, so the end cannot be mistaken for one.
    for (;;) {
        auto next = test::await(stream->next());
        ASSERT_TRUE(next.ok()) << next.error().message.toStdString();
        if (!next->has_value())
            break;
        EXPECT_FALSE((*next)->isEmpty());
        body += **next;
        ++chunks;
    }
    EXPECT_EQ(body, "one\ntwo\nthree\n");
    // Two rather than three, because neighbouring pieces may arrive together and be handed over as
    // one chunk.
    EXPECT_GE(chunks, 2) << "open() must return with the headers, not with the whole body";
    // Asking again after the end gives the end again, neither an error nor a wait.
    auto after = test::await(stream->next());
    ASSERT_TRUE(after.ok());
    EXPECT_FALSE(after->has_value());
}

TEST_F(HttpClientTest, StreamEndsWithTheErrorsOfTheTransfer)
{
    server.get("/stall-after-one", [this](const httplib::Request &, httplib::Response &response) {
        response.set_chunked_content_provider(
            "application/octet-stream", [this](size_t offset, httplib::DataSink &sink) {
                // Sends five bytes at once and then nothing, so a reader gets one chunk and waits
                // for the second.
                if (offset == 0)
                    return sink.write("first", 5);
                server.pause(10s);
                return false;
            });
    });
    HttpRequest request = get(QStringLiteral("/stall-after-one"));
    // Long enough for a handshake on a loaded machine, short against the server's 10 s pause.
    request.timeout = 2s;
    auto opened = test::await(client.open(request));
    ASSERT_TRUE(opened.ok()) << opened.error().message.toStdString();
    const std::shared_ptr<HttpStream> stream = *opened;
    auto first = test::await(stream->next());
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first->value_or(QByteArray()), "first");
    // The first chunk has been taken, so this call waits until two seconds of silence have passed.
    auto stalled = test::await(stream->next());
    ASSERT_FALSE(stalled.ok());
    EXPECT_EQ(stalled.error().kind, HttpError::Kind::TimedOut);

    // A reader waiting on a stream whose token is cancelled wakes up with the cancellation.
    CancelToken cancel;
    auto again = test::await(client.open(request, cancel));
    ASSERT_TRUE(again.ok());
    // Takes the only chunk first; otherwise the next() below would return it at once and never be
    // waiting when the token is cancelled.
    ASSERT_TRUE(test::await((*again)->next()).ok());
    // 50 ms is well inside the request's two-second time-out, so the two endings cannot be
    // confused.
    QTimer::singleShot(50ms, [cancel] { cancel.cancel(); });
    auto cancelled = test::await((*again)->next());
    ASSERT_FALSE(cancelled.ok());
    EXPECT_EQ(cancelled.error().kind, HttpError::Kind::Cancelled);
}

TEST_F(HttpClientTest, DestroyingTheClientEndsItsRequests)
{
    server.get("/stall", server.stalled());
    auto doomed = std::make_unique<HttpClient>();
    doomed->addTrustedAuthorities(server.authorities());
    // The request starts here and is still pending when its client goes away; the coroutine has to
    // finish without that client.
    QCoro::Task<Result<HttpResponse, HttpError>> pending = doomed->send(get(QStringLiteral("/stall")));
    // Capturing the local by reference works because the await below does not return before the
    // request has ended, which keeps this scope alive.
    QTimer::singleShot(50ms, [&doomed] { doomed.reset(); });
    const auto result = test::await(std::move(pending));
    EXPECT_EQ(kindOf(result), HttpError::Kind::Cancelled);
}

TEST_F(HttpClientTest, ServerCountsRequestsInFlight)
{
    // The answers wait until all three requests are in, so the three certainly overlap however
    // long their handshakes take.
    server.get("/slow", server.held("three", server.slowBody({"x"}, 10ms)));
    server.get("/dropped", server.droppedBody("partial", 100));
    // None of the three is awaited yet, so they run side by side; awaiting each in turn would
    // never bring three to the server together.
    auto one = client.send(get(QStringLiteral("/slow")));
    auto two = client.send(get(QStringLiteral("/slow")));
    auto three = client.send(get(QStringLiteral("/slow")));
    // Waiting this way keeps the event loop running, which the three handshakes need to make
    // progress.
    ASSERT_TRUE(QTest::qWaitFor([this] { return server.heldAt("three") == 3; }, 20000));
    server.release("three");
    EXPECT_TRUE(test::await(std::move(one)).ok());
    EXPECT_TRUE(test::await(std::move(two)).ok());
    EXPECT_TRUE(test::await(std::move(three)).ok());
    EXPECT_FALSE(send(get(QStringLiteral("/dropped"))).ok());
    // Three slow requests and the dropped one make four; the dropped one was sent after the others
    // had finished, so the peak stays at three.
    EXPECT_EQ(server.requestCount(), 4);
    EXPECT_EQ(server.maxInFlight(), 3);

    // Every answer, the failed one too, has left the count.
    server.resetCounts();
    // The gate was released above and stays open, so a lone request passes without waiting for two
    // more.
    EXPECT_TRUE(send(get(QStringLiteral("/slow"))).ok());
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.maxInFlight(), 1);
}

TEST(SleepFor, WaitsTheFullTimeUnlessCancelled)
{
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(test::await(sleepFor(50ms, CancelToken())));
    // Qt's coarse timers may be off by 5 percent either way, so a 50 ms wait could end after about
    // 48 ms. This bound does not allow that.
    EXPECT_GE(clock.elapsed(), 50);

    CancelToken cancel;
    QTimer::singleShot(20ms, [cancel] { cancel.cancel(); });
    clock.restart();
    EXPECT_FALSE(test::await(sleepFor(10s, cancel)));
    // Far below the ten seconds asked for, yet loose enough for a slow machine.
    EXPECT_LT(clock.elapsed(), 5000);

    EXPECT_FALSE(test::await(sleepFor(10s, cancel))) << "already cancelled: at once";
}
