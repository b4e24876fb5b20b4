// The providers' documented streams (tests/ai/client/fixtures), replayed by the HTTPS test server
// in small pieces with delays, read by the transport, the line decoder and each protocol's stream
// decoder; the text and reasoning assembled must equal both the documented answer and what the
// provider's official SDK (tools/provider-sdk-peer) assembles from the same pieces. A missing peer
// skips the SDK half (and fails under CI=true).

#include "ai/client/AITransport.h"
#include "ai/client/ProviderAdapters.h"
#include "ai/client/ProviderSdkPeer.h"
#include "ai/client/SSELineDecoder.h"
#include "support/Await.h"
#include "support/HttpsTestServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using ai::AIStreamEvent;
using namespace std::chrono_literals;

namespace {

// One row per documented stream. The rows are the parameters of the test below, so a new provider
// stream needs a fixture and a row here, and no new test code.
struct DocumentedStream
{
    // Becomes the last part of the test's name, so it has to be unique and made of letters and
    // digits only.
    const char *name;
    ai::AIWireProtocol protocol;
    // Tells apart the two rows that share the gemini protocol; empty for the others.
    const char *geminiAPI;
    // The protocol name handed to the SDK peer script, separate from the enum used on the C++
    // side.
    const char *peerProtocol;
    const char *fixture;
    // UTF-8, as is the reasoning; both are read with fromUtf8. An empty reasoning means that the
    // decoder must produce none.
    const char *text;
    const char *reasoning;
};

const DocumentedStream documentedStreams[] = {
    {"ChatCompletions", ai::AIWireProtocol::openAIChat, "", "openAIChat", "chat-completions-stream.txt",
        "Hello! How can I assist you today?", ""},
    {"Responses", ai::AIWireProtocol::openAIResponses, "", "openAIResponses", "responses-stream.txt",
        "Hi there! How can I assist you today?",
        "**Greeting the user**\n\nA friendly hello calls for a short, warm reply."},
    {"AnthropicMessages", ai::AIWireProtocol::anthropicMessages, "", "anthropicMessages",
        "anthropic-messages-stream.txt", "Hello!",
        "I need to find the GCD of 1071 and 462 using the Euclidean algorithm."},
    {"GeminiGenerateContent", ai::AIWireProtocol::gemini, "generateContent", "geminiGenerate",
        "gemini-generate-stream.txt",
        "AI learns patterns from data and uses them to make predictions \u2014 like guessing the next word, or "
        "spotting a cat in a photo. \u00dcn\u00efc\u00f6d\u00e9 \u2713 \U0001F9E0",
        "**Analyzing the question**\n\nThe user asks how AI works; a short, plain overview fits."},
    {"GeminiInteractions", ai::AIWireProtocol::gemini, "interactions", "geminiInteractions",
        "gemini-interactions-stream.txt",
        "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25",
        "**Counting upward**\n\nI will list the numbers in order."},
};

struct Assembled
{
    QString text;
    QString reasoning;
};

// Pieces of 1 to 29 bytes, so that reads split UTF-8 sequences, CR LF pairs and field names.
std::vector<QByteArray> piecesOf(const QByteArray &bytes)
{
    std::vector<QByteArray> pieces;
    qsizetype size = 1;
    // The sizes run 1, 8, 15, 22, 29, 7, 14, 21, 28, 35, 13 and so on, so after the first piece
    // they stay between 7 and 35. The position moves by the size just cut before the next size is
    // worked out; the other way round, bytes would be skipped.
    for (qsizetype at = 0; at < bytes.size(); at += size, size = size % 29 + 7)
        pieces.push_back(bytes.mid(at, size));
    return pieces;
}

std::variant<Assembled, std::string> peerAssembly(const char *protocol, const std::vector<QByteArray> &pieces)
{
    // A piece may end inside a UTF-8 sequence and is then not valid text for a JSON string, so the
    // bytes travel as Base64.
    QJsonArray reads;
    for (const QByteArray &piece : pieces)
        reads.append(QString::fromLatin1(piece.toBase64()));
    const auto assembled = aitest::assembleWithProviderSdk(protocol, reads);
    if (const auto *failure = std::get_if<std::string>(&assembled))
        return *failure;
    const QJsonObject &result = std::get<QJsonObject>(assembled);
    // A key that the peer leaves out reads as an empty string, which equals the result of a stream
    // without reasoning.
    return Assembled {
        result.value(QLatin1String("text")).toString(), result.value(QLatin1String("reasoning")).toString()};
}

class DocumentedStreams : public testing::TestWithParam<DocumentedStream>
{
};

} // namespace

TEST_P(DocumentedStreams, AssembleTheDocumentedAnswerLikeTheProvidersSdk)
{
    const DocumentedStream &stream = GetParam();
    QFile fixture(QStringLiteral(VARNEL_AI_FIXTURES "/") + QString::fromLatin1(stream.fixture));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    // The same pieces go to the server and later to the SDK peer, so both sides work from
    // identical cuts.
    const std::vector<QByteArray> pieces = piecesOf(fixture.readAll());

    test::HttpsTestServer server;
    std::vector<std::string> chunks;
    for (const QByteArray &piece : pieces)
        chunks.push_back(piece.toStdString());
    server.get("/stream", server.slowBody(chunks, 2ms, "text/event-stream"));
    ai::AITransport transport;
    transport.httpClient().addTrustedAuthorities(server.authorities());
    core::HttpRequest http;
    http.url = server.url(QStringLiteral("/stream"));
    auto opened = test::await(transport.open(http));
    ASSERT_TRUE(opened.ok());

    // The adapter is looked up by protocol alone, so the Gemini variant has to be set in the
    // connection before makeStreamDecoder reads it.
    ai::ResolvedConnection resolved;
    resolved.connection.wireProtocol = stream.protocol;
    resolved.connection.dialect.geminiAPI = QString::fromLatin1(stream.geminiAPI);
    resolved.providerName = QStringLiteral("Provider");
    ai::AIRequest request;
    request.model = QStringLiteral("m");
    const ai::AIProviderAdapter &adapter = ai::providerAdapter(stream.protocol);
    const std::unique_ptr<ai::AIStreamDecoding> decoder = adapter.makeStreamDecoder(request, resolved);
    ai::SSELineDecoder lines;
    QList<AIStreamEvent> events;
    // A failed ASSERT leaves only this lambda, not the test: the failure is recorded, the missing
    // events are not touched, and the loop goes on with the next event.
    const auto decode = [&](const ai::SSEEvent &event) {
        auto decoded = decoder->decode(event.name(), event.data());
        ASSERT_TRUE(decoded.ok()) << decoded.error().kind().toStdString();
        events.append(*decoded);
    };
    for (;;) {
        auto next = test::await((*opened)->next());
        ASSERT_TRUE(next.ok());
        if (!*next)
            break;
        for (const ai::SSEEvent &event : lines.feed(**next))
            decode(event);
    }
    // A body may end without the blank line that closes its last event. That event must reach the
    // decoder before finish() is called on it.
    if (const auto last = lines.finishBody())
        decode(*last);
    events.append(decoder->finish());
    EXPECT_TRUE(decoder->isDone());
    ASSERT_FALSE(events.isEmpty());
    EXPECT_TRUE(std::holds_alternative<AIStreamEvent::Started>(events.first().value));
    // Each protocol words its normal end differently; all of them must come out as the same stop
    // reason.
    EXPECT_EQ(events.last(), (AIStreamEvent {AIStreamEvent::Finished {ai::AIFinishReason::stop()}}));

    // Only the joined text counts, so a decoder is free to split its deltas as it likes.
    Assembled ours;
    for (const AIStreamEvent &event : events) {
        if (const auto *t = std::get_if<AIStreamEvent::TextDelta>(&event.value))
            ours.text += t->text;
        if (const auto *r = std::get_if<AIStreamEvent::ReasoningDelta>(&event.value))
            ours.reasoning += r->text;
    }
    EXPECT_EQ(ours.text, QString::fromUtf8(stream.text));
    EXPECT_EQ(ours.reasoning, QString::fromUtf8(stream.reasoning));

    // Stands after the checks against the documented answer, so those run even where Node.js or
    // the packages are absent.
    if (const std::string missing = aitest::providerSdkPeerMissing(); !missing.empty()) {
        // Only the exact value "true" turns the skip into a failure.
        if (qgetenv("CI") == "true")
            FAIL() << "the provider SDK peer is required under CI: " << missing;
        GTEST_SKIP() << missing;
    }
    const auto peer = peerAssembly(stream.peerProtocol, pieces);
    // FAIL returns from the test, so the std::get below is reached only when the peer gave an
    // answer.
    if (const auto *failure = std::get_if<std::string>(&peer))
        FAIL() << *failure;
    const Assembled &sdk = std::get<Assembled>(peer);
    EXPECT_EQ(ours.text, sdk.text);
    EXPECT_EQ(ours.reasoning, sdk.reasoning);
}

INSTANTIATE_TEST_SUITE_P(ProviderDocumentation, DocumentedStreams, testing::ValuesIn(documentedStreams),
    [](const testing::TestParamInfo<DocumentedStream> &info) { return std::string(info.param.name); });
