#include "ai/client/AITransport.h"

#include "support/Await.h"
#include "support/HttpsTestServer.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

using ai::AIError;
using ai::AITransport;
using namespace std::chrono_literals;

namespace {

class AITransportTest : public ::testing::Test
{
protected:
    AITransportTest() { transport.httpClient().addTrustedAuthorities(server.authorities()); }

    core::HttpRequest get(const QString &path) const
    {
        core::HttpRequest request;
        request.url = server.url(path);
        return request;
    }

    core::Result<ai::AIHttpResponse, AIError> data(
        const QString &path, qint64 max = 1000, core::CancelToken cancel = {})
    {
        return test::await(transport.data(get(path), max, std::move(cancel)));
    }

    test::HttpsTestServer server;
    AITransport transport; // destroyed before the server
};

} // namespace

TEST_F(AITransportTest, AcceptsABodyOfExactlyTheCapAndRefusesOneByteMore)
{
    server.get("/ten", server.status(200, "0123456789", {}, "application/octet-stream"));
    const auto exact = data(QStringLiteral("/ten"), 10);
    ASSERT_TRUE(exact.ok());
    EXPECT_EQ(exact->body, QByteArray("0123456789"));
    const auto over = data(QStringLiteral("/ten"), 9);
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error(), AIError::malformedResponse(QStringLiteral("Response too large")));
}

TEST_F(AITransportTest, ReturnsARedirectItselfWithLowercasedHeadersAndNoSecondRequest)
{
    server.get("/moved", server.redirect("https://elsewhere.example/v1/chat", 302));
    server.get("/headers", [](const httplib::Request &, httplib::Response &response) {
        response.set_header("Retry-After", "5");
        response.set_header("Set-Cookie", "session=abc");
        response.set_content("{}", "application/json");
    });
    server.resetCounts();
    const auto moved = data(QStringLiteral("/moved"));
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(moved->head.status, 302);
    EXPECT_EQ(moved->head.header("location"), QByteArray("https://elsewhere.example/v1/chat"));
    EXPECT_EQ(server.requestCount(), 1);

    const auto headers = data(QStringLiteral("/headers"));
    ASSERT_TRUE(headers.ok());
    EXPECT_EQ(headers->head.header("retry-after"), QByteArray("5"));
    EXPECT_TRUE(headers->head.header("content-type").startsWith("application/json"));
    EXPECT_FALSE(headers->head.headers.contains("Retry-After"));
}

TEST_F(AITransportTest, KeepsNoCookiesBetweenRequests)
{
    std::atomic<bool> sawCookie = false;
    server.get("/cookie", [&](const httplib::Request &request, httplib::Response &response) {
        if (request.has_header("Cookie"))
            sawCookie = true;
        response.set_header("Set-Cookie", "session=abc; Path=/");
        response.set_content("ok", "application/octet-stream");
    });
    ASSERT_TRUE(data(QStringLiteral("/cookie")).ok());
    ASSERT_TRUE(data(QStringLiteral("/cookie")).ok());
    EXPECT_FALSE(sawCookie);
}

TEST_F(AITransportTest, TellsNeverSentFromSentFailures)
{
    server.get("/dropped", server.droppedBody("partial", 100));
    const auto dropped = data(QStringLiteral("/dropped"));
    ASSERT_FALSE(dropped.ok());
    EXPECT_EQ(dropped.error().errorCase(), AIError::Case::network);
    EXPECT_FALSE(dropped.error().neverSent());

    const QUrl closed = server.url(QStringLiteral("/gone"));
    server.stop();
    core::HttpRequest request;
    request.url = closed;
    const auto refused = test::await(transport.data(request, 100));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().errorCase(), AIError::Case::network);
    EXPECT_TRUE(refused.error().neverSent());
}

TEST_F(AITransportTest, KeepsIdleAndWholeTransferTimeoutsApartFromCancellation)
{
    server.get("/stall", server.stalled());
    std::vector<std::string> chunks(40, "data: x\n\n");
    server.get("/trickle", server.slowBody(chunks, 50ms, "text/event-stream"));

    transport.setTransferTimeout(10s);
    core::HttpRequest idle = get(QStringLiteral("/stall"));
    idle.timeout = 200ms;
    EXPECT_EQ(test::await(transport.data(idle, 100)).error(), AIError::timeout());

    // Bytes keep coming, so only the whole-transfer limit can end it: as a time-out, not a cancel.
    transport.setTransferTimeout(400ms);
    EXPECT_EQ(data(QStringLiteral("/trickle"), 100000).error(), AIError::timeout());

    // The limit covers the whole exchange: on a loaded machine the handshake alone may use it up,
    // and then the open itself ends as a time-out, which is what this asks for as well.
    auto opened = test::await(transport.open(get(QStringLiteral("/trickle"))));
    std::optional<AIError> streamError;
    if (!opened.ok())
        streamError = opened.error();
    for (; opened.ok();) {
        auto next = test::await((*opened)->next());
        if (!next.ok()) {
            streamError = next.error();
            break;
        }
        if (!*next)
            break;
    }
    EXPECT_EQ(streamError, AIError::timeout());

    transport.setTransferTimeout(10s);
    core::CancelToken cancel;
    QTimer::singleShot(100ms, [cancel] { cancel.cancel(); });
    EXPECT_EQ(data(QStringLiteral("/stall"), 100, cancel).error(), AIError::cancelled());
}

TEST(AITransportClassification, MapsEveryKindOfTransportError)
{
    using Kind = core::HttpError::Kind;
    const auto classify = [](Kind kind, QNetworkReply::NetworkError code) {
        return AITransport::classifyTransportError(core::HttpError {kind, code, QStringLiteral("why")});
    };
    EXPECT_EQ(classify(Kind::Cancelled, QNetworkReply::OperationCanceledError), AIError::cancelled());
    EXPECT_EQ(classify(Kind::TimedOut, QNetworkReply::TimeoutError), AIError::timeout());
    EXPECT_EQ(classify(Kind::TooLarge, QNetworkReply::UnknownContentError),
        AIError::malformedResponse(QStringLiteral("Response too large")));
    EXPECT_EQ(classify(Kind::InsecureScheme, QNetworkReply::ProtocolUnknownError),
        AIError::network(QStringLiteral("why"), true));
    EXPECT_EQ(classify(Kind::Transport, QNetworkReply::NetworkSessionFailedError), AIError::offline());
    EXPECT_EQ(
        classify(Kind::Transport, QNetworkReply::HostNotFoundError), AIError::network(QStringLiteral("why"), true));
    EXPECT_EQ(classify(Kind::Transport, QNetworkReply::SslHandshakeFailedError),
        AIError::network(QStringLiteral("why"), true));
    EXPECT_EQ(classify(Kind::Transport, QNetworkReply::RemoteHostClosedError),
        AIError::network(QStringLiteral("why"), false));
    EXPECT_EQ(classify(Kind::Transport, QNetworkReply::OperationCanceledError), AIError::cancelled());
}
