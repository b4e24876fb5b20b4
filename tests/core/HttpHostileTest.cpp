// The HTTP layer against peers that misbehave on purpose: trickling, closing before the answer,
// compressed bombs and damaged compression.

#include "core/HttpClient.h"
#include "support/Await.h"
#include "support/DroppingTlsServer.h"
#include "support/HttpsTestServer.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <zlib.h>

using namespace core;
using namespace std::chrono_literals;

namespace {

// GoogleTest builds a new fixture for each test, so handlers and connections do not carry over
// from one hostile server to the next.
class HttpHostileTest : public ::testing::Test
{
protected:
    HttpHostileTest() { client.addTrustedAuthorities(server.authorities()); }

    Result<HttpResponse, HttpError> send(HttpRequest request) { return test::await(client.send(std::move(request))); }

    HttpRequest get(const QString &path) const
    {
        HttpRequest request;
        request.url = server.url(path);
        return request;
    }

    test::HttpsTestServer server;
    HttpClient client;
};

// Compresses the whole text in one deflate call, which works only if the output buffer is large
// enough from the start.
std::string gzipped(const std::string &text)
{
    z_stream z {};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer in place of its own
    // format.
    deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // The 64 spare bytes leave room for the gzip framing, which matters when a text hardly
    // shrinks.
    std::string out(text.size() + 64, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
    z.avail_in = uInt(text.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    // avail_out now holds the unused space, so the difference is the compressed length.
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

} // namespace

// The inactivity time-out restarts with every byte; the deadline does not.
TEST_F(HttpHostileTest, ATricklingServerEndsAtTheDeadlineAsTimedOut)
{
    server.get("/trickle", server.trickle(50ms));
    HttpRequest request = get(QStringLiteral("/trickle"));
    // A byte every 50 ms keeps this one-second limit from running out, so the end must come from
    // the deadline.
    request.timeout = 1s;
    request.deadline = 600ms;
    QElapsedTimer clock;
    clock.start();
    const auto result = send(request);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, HttpError::Kind::TimedOut);
    EXPECT_LT(clock.elapsed(), 5000);
    // Slightly under the 600 ms deadline to allow for timer tolerance, yet late enough to show
    // that the request was not cut off early.
    EXPECT_GE(clock.elapsed(), 550);
}

// Without a deadline, a server that never goes quiet for the idle time-out is ended by the
// low-speed rule; a body that keeps up with it is not.
TEST_F(HttpHostileTest, ALowSpeedRuleEndsATrickleAndSparesASteadyBody)
{
    server.get("/trickle", server.trickle(50ms));
    // 4096 bytes every 100 ms is about 40 KB per second, far above the 1024 required below.
    server.get("/steady", server.slowBody(std::vector<std::string>(8, std::string(4096, 's')), 100ms));
    HttpRequest request = get(QStringLiteral("/trickle"));
    request.timeout = 30s;
    // An empty deadline switches it off. With the idle limit at 30 seconds as well, only the
    // low-speed rule can end the trickle soon.
    request.deadline = {};
    request.lowSpeedBytesPerSecond = 1024;
    request.lowSpeedTime = 1s;
    QElapsedTimer clock;
    clock.start();
    const auto slow = send(request);
    ASSERT_FALSE(slow.ok());
    EXPECT_EQ(slow.error().kind, HttpError::Kind::TimedOut);
    // The text is built from the two settings, with the singular for one second.
    EXPECT_EQ(slow.error().message, QStringLiteral("The server sent less than 1024 bytes per second for 1 second."));
    EXPECT_LT(clock.elapsed(), 20000); // long before the idle time-out

    // The same request is reused, so the steady body has to pass under the very same limits.
    request.url = server.url(QStringLiteral("/steady"));
    const auto steady = send(request);
    ASSERT_TRUE(steady.ok()) << steady.error().message.toStdString();
    EXPECT_EQ(steady->body.size(), 8 * 4096);
}

TEST_F(HttpHostileTest, HugeBodiesStopAtTheLimitWithOrWithoutALength)
{
    // Two GiB; the cast comes first because shifting a plain int 2 by 30 would overflow.
    server.get("/length", server.hugeBody(uint64_t(2) << 30, test::HttpsTestServer::Framing::Length));
    server.get("/chunked", server.hugeBody(uint64_t(2) << 30, test::HttpsTestServer::Framing::Chunked));
    server.get("/bomb", server.gzipBomb(uint64_t(2) << 30));
    for (const char *path : {"/length", "/chunked", "/bomb"}) {
        HttpRequest request = get(QString::fromLatin1(path));
        // 4 MiB is a tiny part of what is on offer. The third path sends little over the wire, so
        // there the limit has to act on the decoded bytes.
        request.maxBodyBytes = 4 * 1024 * 1024;
        QElapsedTimer clock;
        clock.start();
        const auto result = send(request);
        ASSERT_FALSE(result.ok()) << path;
        EXPECT_EQ(result.error().kind, HttpError::Kind::TooLarge) << path;
        EXPECT_LT(clock.elapsed(), 20000) << path;
    }
}

TEST_F(HttpHostileTest, CompressedBodiesAreDecodedAndDamageIsExplained)
{
    const std::string text(5000, 'a');
    const std::string good = gzipped(text);
    std::string damaged = good;
    // Flips bits in two neighbouring bytes in the middle, leaving the gzip header intact so that
    // decoding starts and then fails.
    damaged[damaged.size() / 2] ^= 0x55;
    damaged[damaged.size() / 2 + 1] ^= 0x55;
    // Half of the stream: nothing in it is wrong, but it stops before its end and its checksum.
    const std::string cut = good.substr(0, good.size() / 2);
    const auto answer = [](std::string body, std::string encoding) {
        return [body, encoding](const httplib::Request &, httplib::Response &response) {
            response.set_header("Content-Encoding", encoding);
            response.set_content(body, "application/octet-stream");
        };
    };
    server.get("/good", answer(good, "gzip"));
    server.get("/damaged", answer(damaged + std::string(100, 'x'), "gzip"));
    server.get("/cut", answer(cut, "gzip"));
    // Announces Brotli for a body that is not Brotli at all.
    server.get("/brotli", answer("whatever", "br"));
    server.get("/json", server.status(200, "{\"a\":\"" + text + "\"}", {}, "application/json")); // httplib gzips it

    const auto ok = send(get(QStringLiteral("/good")));
    ASSERT_TRUE(ok.ok()) << ok.error().message.toStdString();
    EXPECT_EQ(ok->body.toStdString(), text);
    const auto json = send(get(QStringLiteral("/json")));
    ASSERT_TRUE(json.ok());
    // The JSON around the text adds eight characters: six before it and two after, 5008 in all.
    EXPECT_EQ(json->body.size(), qsizetype(text.size() + 8));

    for (const char *path : {"/damaged", "/cut", "/brotli"}) {
        const auto result = send(get(QString::fromLatin1(path)));
        ASSERT_FALSE(result.ok()) << path;
        EXPECT_EQ(result.error().kind, HttpError::Kind::Transport) << path;
        const QString message = result.error().message;
        EXPECT_TRUE(message.startsWith(QStringLiteral("The server's answer could not be decompressed: "))) << path;
        // The fixed opening is 47 characters long, so more than 50 means that some reason was
        // added to it.
        EXPECT_GT(message.size(), 50) << path << ": " << message.toStdString(); // the reason follows
    }
}

// Qt sends a request again when the connection closes before any answer, POST included. A one-shot
// request reaches the server once and ends as a transport error.
TEST(HttpOneShot, ARequestWhoseConnectionDropsBeforeTheAnswerLeavesOnce)
{
    test::DroppingTlsServer peer;
    HttpClient client;
    client.addTrustedAuthorities(peer.authorities());
    struct Case
    {
        QByteArray method;
        Sending sending;
    };
    // The resendable POST is the control: it shows that Qt really does repeat requests against
    // this peer, so the single arrivals come from AtMostOnce and not from a peer that provokes
    // nothing.
    for (const Case &c :
        {Case {"POST", Sending::AtMostOnce}, Case {"GET", Sending::AtMostOnce}, Case {"POST", Sending::Resendable}}) {
        SCOPED_TRACE(c.method.toStdString());
        const Sending sending = c.sending;
        // The peer counts across all three cases, so each case looks only at the increase.
        const int before = peer.arrivals();
        HttpRequest request;
        request.url = peer.url(QStringLiteral("/oauth/token"));
        request.method = c.method;
        if (c.method == "POST") {
            request.headers.append(HttpHeader("Content-Type", "application/x-www-form-urlencoded"));
            request.body = "grant_type=authorization_code&code=abc";
        }
        request.sending = sending;
        request.timeout = 5s;
        const auto result = test::await(client.send(request));
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind, HttpError::Kind::Transport);
        if (sending == Sending::AtMostOnce) {
            EXPECT_EQ(peer.arrivals() - before, 1);
            EXPECT_EQ(result.error().code, QNetworkReply::RemoteHostClosedError);
        } else {
            EXPECT_GT(peer.arrivals() - before, 1) << "Qt no longer resends: the one-shot body may be simplified";
        }
    }
    // Repeated or not, each arrival must carry an intact request line with its own method and
    // path.
    for (const QByteArray &line : peer.requestLines())
        EXPECT_TRUE(line == "POST /oauth/token HTTP/1.1" || line == "GET /oauth/token HTTP/1.1") << line.constData();
}

// Qt rewinds the body of a request answered 307 or 308 even when it will not follow: the answer
// is still the response.
TEST_F(HttpHostileTest, AOneShotRequestAnsweredWithARedirectGetsTheRedirect)
{
    server.server().Post("/r", [this](const httplib::Request &, httplib::Response &response) {
        response.status = 307;
        // An absolute URL to a path without a handler here: following it could not produce the 307
        // expected below.
        response.set_header("Location", server.url(QStringLiteral("/elsewhere")).toString().toStdString());
    });
    HttpRequest request = get(QStringLiteral("/r"));
    request.method = "POST";
    request.body = "a=b";
    // The body of such a request may leave only once, which clashes with the rewind; that clash
    // must not turn the answer into an error.
    request.sending = Sending::AtMostOnce;
    const auto result = send(request);
    ASSERT_TRUE(result.ok()) << result.error().message.toStdString();
    EXPECT_EQ(result->status, 307);
}
