#include "AIClientTestSupport.h"
#include "support/DroppingTlsServer.h"

#include <gtest/gtest.h>

using ai::AIClient;
using ai::AIError;

namespace {

const QString droppingAccountKey = QStringLiteral("local");

struct DialectCase
{
    const char *name;
    ai::AIWireProtocol protocol;
    const char *geminiAPI; // the Gemini dialect's API, or nullptr
    bool streaming;
    const char *requestLine; // what the provider receives
};

} // namespace

// A provider that read the whole question and closed the connection before answering may be
// working on it (and bill it): the question reaches it once, in every dialect, streamed or not, and
// the loss ends the stream as "may have been sent" instead of a silent second question.
TEST(AIClientOneShotTest, AnAnswerRequestReachesTheProviderAtMostOnce)
{
    const DialectCase cases[] = {
        {"chat", ai::AIWireProtocol::openAIChat, nullptr, true, "POST /v1/chat/completions HTTP/1.1"},
        {"chat, whole body", ai::AIWireProtocol::openAIChat, nullptr, false, "POST /v1/chat/completions HTTP/1.1"},
        {"responses", ai::AIWireProtocol::openAIResponses, nullptr, true, "POST /v1/responses HTTP/1.1"},
        {"messages", ai::AIWireProtocol::anthropicMessages, nullptr, true, "POST /v1/v1/messages HTTP/1.1"},
        {"interactions", ai::AIWireProtocol::gemini, "interactions", true, "POST /v1/interactions HTTP/1.1"},
        {"generateContent", ai::AIWireProtocol::gemini, "generateContent", true,
            "POST /v1/models/gpt-test:streamGenerateContent?alt=sse HTTP/1.1"},
    };
    for (const DialectCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh peer and session per dialect, so each case starts from a new connection.
        test::DroppingTlsServer peer;
        ai::InMemoryAICredentialVault vault;
        ai::AITransport transport;
        transport.httpClient().addTrustedAuthorities(peer.authorities());
        QList<double> waits;
        const AIClient client(vault, transport, ai::AIProviderCatalogue(), aitest::recordingSleep(&waits));
        ai::AIConnection connection;
        connection.id = QUuid::createUuid();
        connection.name = QStringLiteral("Dropping provider");
        connection.wireProtocol = c.protocol;
        connection.authStyle = ai::AIAuthStyle::none;
        connection.baseURL = peer.url(QStringLiteral("/v1"));
        connection.defaultModel = QStringLiteral("gpt-test");
        if (c.geminiAPI)
            connection.dialect.geminiAPI = QString::fromLatin1(c.geminiAPI);
        ai::AIRequest request = aitest::question();
        request.parameters.streaming = c.streaming;

        ai::AIEventStream stream = client.stream(request, connection, droppingAccountKey);
        const auto collected = QCoro::waitFor(stream.collect());

        ASSERT_TRUE(collected.error.has_value());
        EXPECT_EQ(collected.error->errorCase(), AIError::Case::network);
        EXPECT_FALSE(collected.error->neverSent());
        EXPECT_EQ(peer.arrivals(), 1);
        ASSERT_GE(peer.arrivals(), 1);
        EXPECT_EQ(peer.requestLines().first(), QByteArray(c.requestLine));
        EXPECT_TRUE(waits.isEmpty()) << "a question that may have arrived was asked again";
    }
}
