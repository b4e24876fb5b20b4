/*
 * Checks how a failed request is turned into text for the user: a plain sentence for the cause,
 * then the network stack's own reason on a second line. The parameterised test provokes real
 * failures against a local HTTPS server, sends them through HttpClient and passes the error to
 * TransportErrorText::of(). The last two tests build HttpError values by hand to cover codes that
 * are hard to provoke and the handling of the reason text.
 */
#include "core/TransportErrorText.h"

#include "core/HttpClient.h"
#include "support/Await.h"
#include "support/HttpsTestServer.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace core;
using namespace std::chrono_literals;

namespace {

// An address on loopback where nothing listens: the port was free a moment ago.
QUrl refusedAddress()
{
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    // Read before close(), since a server that no longer listens reports port 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("https://127.0.0.1:%1/x").arg(port));
}

struct FailureCase
{
    const char *name;
    // A function, not a finished request, because the server's address is known only once the test
    // has started it.
    std::function<HttpRequest(test::HttpsTestServer &)> request;
    bool trustServer = true;
    TransportErrorText::Cause cause;
    const char *reasonHolds; // a word of the network stack's own description
};

class TransportErrorTextTest : public ::testing::TestWithParam<FailureCase>
{
};

// GoogleTest finds this by argument type and prints the case's name in its messages instead of the
// raw bytes of the struct.
void PrintTo(const FailureCase &c, std::ostream *out)
{
    *out << c.name;
}

} // namespace

TEST_P(TransportErrorTextTest, RealFailureReadsInTheLearnersWordsWithTheReasonBelow)
{
    const FailureCase &failure = GetParam();
    test::HttpsTestServer server;
    server.get("/stall", server.stalled());
    server.get("/dropped", server.droppedBody("partial", 100));
    HttpClient client;
    // Trust is added before the request is sent; without it the TLS handshake fails, which is what
    // the UntrustedCertificate case wants.
    if (failure.trustServer)
        client.addTrustedAuthorities(server.authorities());

    const auto result = test::await(client.send(failure.request(server)));
    ASSERT_FALSE(result.ok());
    const TransportErrorText text = TransportErrorText::of(result.error());
    EXPECT_EQ(text.cause, failure.cause) << result.error().message.toStdString();

    const QStringList lines = text.text().split(QLatin1Char('\n'));
    // ASSERT, because the checks below index both lines. Splitting into exactly two also shows
    // that the reason has no line break of its own.
    ASSERT_EQ(lines.size(), 2) << text.text().toStdString();
    EXPECT_EQ(lines[0], text.sentence);
    EXPECT_EQ(lines[1], result.error().message.simplified());
    EXPECT_TRUE(lines[1].contains(QLatin1String(failure.reasonHolds), Qt::CaseInsensitive)) << lines[1].toStdString();
    // The first line holds none of the network stack's wording, nor the address.
    EXPECT_FALSE(lines[0].contains(QLatin1String(failure.reasonHolds), Qt::CaseInsensitive));
    // These words come from several kinds of failure and are checked in each case, so a sentence
    // cannot borrow the wording of another cause either.
    for (const char *raw : {"refused", "SSL", "handshake", "socket", "error", "127.0.0.1", "canceled", "host"})
        EXPECT_FALSE(lines[0].contains(QLatin1String(raw), Qt::CaseInsensitive))
            << raw << ": " << lines[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Loopback, TransportErrorTextTest,
    ::testing::Values(FailureCase {"RefusedPort",
                          [](test::HttpsTestServer &) {
                              HttpRequest request;
                              request.url = refusedAddress();
                              return request;
                          },
                          true, TransportErrorText::Cause::Refused, "refused"},
        FailureCase {"StalledPastTimeOut",
            [](test::HttpsTestServer &server) {
                HttpRequest request;
                request.url = server.url(QStringLiteral("/stall"));
                // Short, so that the stalled path runs into the limit quickly.
                request.timeout = 300ms;
                return request;
            },
            true, TransportErrorText::Cause::TimedOut, "in time"},
        FailureCase {"UntrustedCertificate",
            [](test::HttpsTestServer &server) {
                HttpRequest request;
                // The path does not matter here: the handshake fails before a request can be sent.
                request.url = server.url(QStringLiteral("/stall"));
                return request;
            },
            false, TransportErrorText::Cause::SecureConnection, "SSL"},
        FailureCase {"DroppedMidBody",
            [](test::HttpsTestServer &server) {
                HttpRequest request;
                // The connection ends after part of the body has arrived, which has to count as a
                // failure and not as a short but complete answer.
                request.url = server.url(QStringLiteral("/dropped"));
                return request;
            },
            true, TransportErrorText::Cause::Interrupted, "closed"}),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

TEST(TransportErrorTextValues, ReasonStaysOneLineAndAnEmptyOneAddsNone)
{
    // The line breaks and runs of spaces in this message each become one space, and the trailing
    // one goes. With an empty message there is no second line, not even a line break.
    HttpError error {
        HttpError::Kind::Transport, QNetworkReply::HostNotFoundError, QStringLiteral("Host not\nfound\r\n  here ")};
    const TransportErrorText text = TransportErrorText::of(error);
    EXPECT_EQ(text.cause, TransportErrorText::Cause::HostNotFound);
    EXPECT_EQ(text.text(), text.sentence + QStringLiteral("\nHost not found here"));

    error.message.clear();
    EXPECT_EQ(TransportErrorText::of(error).text(), text.sentence);
}

TEST(TransportErrorTextValues, EveryKindAndCodeHasItsCause)
{
    using Cause = TransportErrorText::Cause;
    using Kind = HttpError::Kind;
    // The kind decides for cancelled, timed out, too large and insecure scheme; for Transport the
    // network code decides. Two causes appear twice: NoNetwork comes from two codes, and Cancelled
    // from its own kind or from a Transport error with the cancel code.
    const struct
    {
        Kind kind;
        QNetworkReply::NetworkError code;
        Cause cause;
    } cases[] = {
        {Kind::Cancelled, QNetworkReply::OperationCanceledError, Cause::Cancelled},
        {Kind::TimedOut, QNetworkReply::TimeoutError, Cause::TimedOut},
        {Kind::TooLarge, QNetworkReply::UnknownContentError, Cause::TooLarge},
        {Kind::InsecureScheme, QNetworkReply::ProtocolUnknownError, Cause::InsecureAddress},
        {Kind::Transport, QNetworkReply::TemporaryNetworkFailureError, Cause::NoNetwork},
        {Kind::Transport, QNetworkReply::NetworkSessionFailedError, Cause::NoNetwork},
        {Kind::Transport, QNetworkReply::HostNotFoundError, Cause::HostNotFound},
        {Kind::Transport, QNetworkReply::ConnectionRefusedError, Cause::Refused},
        {Kind::Transport, QNetworkReply::SslHandshakeFailedError, Cause::SecureConnection},
        {Kind::Transport, QNetworkReply::RemoteHostClosedError, Cause::Interrupted},
        {Kind::Transport, QNetworkReply::OperationCanceledError, Cause::Cancelled},
        {Kind::Transport, QNetworkReply::UnknownNetworkError, Cause::Other},
    };
    QStringList sentences;
    for (const auto &c : cases) {
        const TransportErrorText text = TransportErrorText::of(HttpError {c.kind, c.code, QStringLiteral("why")});
        EXPECT_EQ(text.cause, c.cause) << int(c.kind) << " " << int(c.code);
        EXPECT_FALSE(text.sentence.isEmpty());
        EXPECT_FALSE(text.sentence.contains(QLatin1Char('\n')));
        if (!sentences.contains(text.sentence))
            sentences.append(text.sentence);
    }
    // Twelve cases less the two repeated causes leave ten. A smaller number means that two causes
    // share a sentence, a larger one that a cause has more than one.
    EXPECT_EQ(sentences.size(), 10); // one sentence per cause
}
