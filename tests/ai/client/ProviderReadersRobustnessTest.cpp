// Every protocol's readers on hostile input: values of the wrong kind where the readers expect
// objects, texts and numbers, and the documented streams with bytes flipped. Nothing may crash,
// hang or trip the sanitizers; each call either gives events or a clean error.

#include "ai/client/ProviderAdapters.h"
#include "ai/client/SSELineDecoder.h"

#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// One reader to test. The protocol alone is not enough to choose it, because Gemini has two stream
// formats with a recorded stream for each.
struct ReaderSetup
{
    ai::AIWireProtocol protocol;
    // Copied into the connection's dialect; the rows for other protocols leave it empty.
    const char *geminiAPI;
    const char *fixture;
};

const ReaderSetup readerSetups[] = {
    {ai::AIWireProtocol::openAIChat, "", "chat-completions-stream.txt"},
    {ai::AIWireProtocol::openAIResponses, "", "responses-stream.txt"},
    {ai::AIWireProtocol::anthropicMessages, "", "anthropic-messages-stream.txt"},
    {ai::AIWireProtocol::gemini, "generateContent", "gemini-generate-stream.txt"},
    {ai::AIWireProtocol::gemini, "interactions", "gemini-interactions-stream.txt"},
};

// Each entry goes to the readers of all protocols, so a reader also meets events of a foreign
// format. Many entries have a type the reader knows but a value of the wrong kind beside it, or an
// index far out of range such as 1e300. The last one is not valid UTF-8.
const char *const hostileData[] = {
    "",
    "null",
    "[]",
    "\"text\"",
    "{\"type\":5,\"event_type\":[],\"delta\":7,\"choices\":{},\"candidates\":\"x\",\"steps\":[1,null]}",
    "{\"type\":\"response.completed\",\"response\":[]}",
    "{\"type\":\"response.output_item.done\",\"item\":{\"type\":\"reasoning\",\"encrypted_content\":null}}",
    "{\"type\":\"content_block_delta\",\"index\":1e300,\"delta\":{\"type\":\"text_delta\",\"text\":{}}}",
    "{\"type\":\"content_block_start\",\"index\":-9223372036854775808,\"content_block\":{\"type\":\"thinking\"}}",
    "{\"type\":\"message_delta\",\"usage\":{\"output_tokens\":\"99999999999999999999999\"}}",
    "{\"event_type\":\"step.start\",\"index\":\"1\",\"step\":{\"type\":7}}",
    "{\"event_type\":\"step.delta\",\"index\":null,\"delta\":{\"type\":\"thought_summary\",\"content\":[\"x\"]}}",
    "{\"event_type\":\"interaction.completed\",\"interaction\":{\"usage\":[],\"status\":5}}",
    "{\"candidates\":[{\"content\":{\"parts\":{}},\"finishReason\":7}],\"promptFeedback\":{\"blockReason\":1}}",
    "{\"choices\":[{\"delta\":{\"content\":\"<thi\",\"refusal\":5,\"reasoning_content\":[]},\"finish_reason\":{}}]}",
    "{\"error\":\"overloaded\"}",
    "{\"error\":{\"message\":{\"nested\":true},\"code\":1.5}}",
    "\xff\xfe{\"type\":\"\xc3\"}",
};

// Builds the decoder through the adapter and returns a new one on each call, so no state passes
// from one input to the next.
std::unique_ptr<ai::AIStreamDecoding> decoderFor(const ReaderSetup &setup)
{
    ai::ResolvedConnection resolved;
    resolved.connection.wireProtocol = setup.protocol;
    resolved.connection.dialect.geminiAPI = QString::fromLatin1(setup.geminiAPI);
    // Turns on the handling of think tags inside the answer text, so the cut-off tag "<thi" in the
    // list above can reach it.
    resolved.connection.dialect.stripInlineThinkTags = true;
    resolved.providerName = QStringLiteral("Provider");
    resolved.secret = QStringLiteral("sk-robust-secret");
    ai::AIRequest request;
    request.model = QStringLiteral("m");
    return ai::providerAdapter(setup.protocol).makeStreamDecoder(request, resolved);
}

} // namespace

TEST(ProviderReaders, SurviveValuesOfTheWrongKind)
{
    for (const ReaderSetup &setup : readerSetups) {
        const ai::AIProviderAdapter &adapter = ai::providerAdapter(setup.protocol);
        for (const char *data : hostileData) {
            const QByteArray bytes(data);
            // One decoder serves all five names below, so it is also called again after an event
            // that ended the stream or failed. That must not crash either.
            const auto decoder = decoderFor(setup);
            // The name is passed apart from the JSON and can contradict the type inside it. The
            // empty one is a name that is present, not a missing name.
            for (const char *name : {"", "error", "done", "response.output_text.delta", "step.delta"}) {
                auto decoded = decoder->decode(QString::fromLatin1(name), QString::fromUtf8(bytes));
                if (decoded.ok()) {
                    // Limits how many events one small input may give, so a bad index or count
                    // cannot make the output grow without notice.
                    EXPECT_LE(decoded->size(), 8) << setup.fixture << ' ' << data;
                }
            }
            (void)decoder->finish();
            (void)adapter.parseResponse(bytes);
            (void)adapter.parseModels(bytes);
        }
    }
}

TEST(ProviderReaders, SurviveTheDocumentedStreamsWithBytesFlipped)
{
    // The fixed seed makes each run flip the same bytes, so a failing round can be repeated.
    // Adding a row or changing a fixture shifts the values drawn after it.
    QRandomGenerator random(22);
    for (const ReaderSetup &setup : readerSetups) {
        // VARNEL_AI_FIXTURES has to be defined as a string literal, because it is joined with the
        // slash at compile time.
        QFile fixture(QStringLiteral(VARNEL_AI_FIXTURES "/") + QString::fromLatin1(setup.fixture));
        // Without the file there would be no bytes to flip, and the test would prove nothing.
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        const QByteArray original = fixture.readAll();
        for (int round = 0; round < 150; ++round) {
            // Starts from the intact stream each round, so the damage does not add up.
            QByteArray bytes = original;
            // bounded(6) gives 0 to 5, so one to six positions are written. Fewer bytes may really
            // change, as a position can be drawn twice or receive its old value.
            const int flips = 1 + int(random.bounded(6));
            for (int i = 0; i < flips; ++i)
                bytes[random.bounded(int(bytes.size()))] = char(random.bounded(256));
            ai::SSELineDecoder lines;
            const auto decoder = decoderFor(setup);
            std::vector<ai::SSEEvent> events = lines.feed(bytes);
            // The body may end in the middle of an event, above all when a line break was
            // overwritten. What the line decoder still holds is fetched here and decoded like the
            // rest.
            if (const auto last = lines.finishBody())
                events.push_back(*last);
            for (const ai::SSEEvent &event : events) {
                // An error ends the stream, so no later events are decoded, but finish() is still
                // called afterwards and must cope with that state.
                if (!decoder->decode(event.name(), event.data()).ok())
                    break;
            }
            (void)decoder->finish();
            (void)ai::providerAdapter(setup.protocol).parseResponse(bytes);
        }
    }
}
