/*
 * Turns chat-completions chunks into lists of AIStreamEvent values and compares those lists with
 * the expected ones, mostly by feeding literal JSON straight to a ChatStreamDecoder. The decoder
 * carries state from chunk to chunk, such as a held-back piece of text or a finish that waits for
 * the end, so tests that compare whole lists start from a fresh decoder and close it with
 * finish(). Whole, non-streamed answers go through OpenAIChatAdapter and must yield the same kinds
 * of events. The last test sends a recorded stream through the HTTPS server, the transport and the
 * line decoder before it reaches the chat decoder.
 */
#include "ai/client/ChatStreamDecoder.h"

#include "ai/client/AITransport.h"
#include "ai/client/OpenAIChatAdapter.h"
#include "ai/client/SSELineDecoder.h"
#include "support/Await.h"
#include "support/HttpsTestServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using ai::AIError;
using ai::AIFinishReason;
using ai::AIStreamEvent;
using ai::ChatStreamDecoder;
using namespace std::chrono_literals;

namespace {

AIStreamEvent text(const QString &t)
{
    return {AIStreamEvent::TextDelta {t}};
}

AIStreamEvent reasoning(const QString &t)
{
    return {AIStreamEvent::ReasoningDelta {t}};
}

AIStreamEvent finished(AIFinishReason reason)
{
    return {AIStreamEvent::Finished {std::move(reason)}};
}

// QJsonDocument does the escaping, but it takes an array or object at the top, so the text is
// wrapped in an array and the brackets are cut off again: b becomes ["b"], then "b" with its
// quotes.
QString contentChunk(const QString &content)
{
    return QStringLiteral(R"({"choices":[{"delta":{"content":%1}}]})")
        .arg(QString::fromUtf8(QJsonDocument(QJsonArray {content}).toJson(QJsonDocument::Compact)).mid(1).chopped(1));
}

// Feeds the data texts in order and returns every event after the first (the started event).
QList<AIStreamEvent> decodeAll(ChatStreamDecoder &decoder, const QStringList &chunks)
{
    QList<AIStreamEvent> events;
    for (const QString &chunk : chunks) {
        auto got = decoder.decode(std::nullopt, chunk);
        // A failed decode marks the test as failed but does not end the loop; the check below
        // keeps the failed result from being dereferenced.
        EXPECT_TRUE(got.ok());
        if (got.ok())
            events.append(*got);
    }
    // Callers that call finish() again afterwards are therefore testing the second call.
    events.append(decoder.finish());
    // Dropped only when it really comes first; a started event anywhere else stays in the list and
    // breaks the comparison.
    if (!events.isEmpty() && std::holds_alternative<AIStreamEvent::Started>(events.first().value))
        events.removeFirst();
    return events;
}

ChatStreamDecoder decoder(bool strip = true)
{
    ai::AIChatDialect dialect;
    dialect.stripInlineThinkTags = strip;
    return ChatStreamDecoder(dialect, QStringLiteral("Prov"), QStringLiteral("m"));
}

} // namespace

TEST(ChatStreamDecoder, SplitsThinkTagsAcrossChunks)
{
    auto d = decoder();
    // The first chunk stops in the middle of an opening think tag, so it must produce nothing yet;
    // emitted at once, it would show up as text before the reasoning.
    EXPECT_EQ(decodeAll(d, {contentChunk("<th"), contentChunk("ink>hidden</think>visible")}),
        (QList<AIStreamEvent> {reasoning("hidden"), text("visible")}));

    auto lone = decoder();
    // The trailing less-than sign might open a tag and is held back while "a " goes out. The next
    // chunk rules a tag out, so the sign leaves together with the b as one delta.
    EXPECT_EQ(
        decodeAll(lone, {contentChunk("a <"), contentChunk("b")}), (QList<AIStreamEvent> {text("a "), text("<b")}));

    // With stripping off, the tags are ordinary text and stay in the answer.
    auto off = decoder(false);
    EXPECT_EQ(decodeAll(off, {contentChunk("<think>x</think>y")}), (QList<AIStreamEvent> {text("<think>x</think>y")}));
}

TEST(ChatStreamDecoder, EmitsAHeldBackTailBeforeTheFinish)
{
    const QString stop = QStringLiteral(R"({"choices":[{"delta":{},"finish_reason":"stop"}]})");
    auto atDone = decoder();
    // The unfinished tag is still held when the stream ends. It has to come out as text ahead of
    // the finish, or the end of the answer would be lost.
    EXPECT_EQ(decodeAll(atDone, {contentChunk("x <th"), stop, QStringLiteral("[DONE]")}),
        (QList<AIStreamEvent> {text("x "), text("<th"), finished(AIFinishReason::stop())}));
    EXPECT_TRUE(atDone.isDone());

    auto atEnd = decoder();
    // The think tag was never closed, so the held sign counts as reasoning. No [DONE] arrives
    // here; the finish() call in decodeAll ends the stream instead.
    EXPECT_EQ(decodeAll(atEnd, {contentChunk("<think>why <"), stop}),
        (QList<AIStreamEvent> {reasoning("why "), reasoning("<"), finished(AIFinishReason::stop())}));
    EXPECT_TRUE(atEnd.finish().isEmpty());
}

TEST(ChatStreamDecoder, EmitsUsageBeforeTheFinishAndTheFinishOnce)
{
    auto d = decoder();
    // The finish reason arrives in the first chunk and the usage only in the second, whose choices
    // are empty. The finish must wait, so that usage can go before it. One token count is sent as
    // a string and still has to read as the number 4.
    const auto events = decodeAll(d,
        {QStringLiteral(
             R"({"id":"r1","model":"m-9","choices":[{"delta":{"content":"hi"},"finish_reason":"max_tokens"}]})"),
            QStringLiteral(
                R"({"choices":[],"usage":{"prompt_tokens":3,"completion_tokens":"4","prompt_tokens_details":{"cached_tokens":1}}})")});
    ASSERT_EQ(events.size(), 3);
    EXPECT_EQ(events[0], text("hi"));
    const auto &usage = std::get<AIStreamEvent::Usage>(events[1].value).usage;
    EXPECT_EQ(usage.inputTokens, 3);
    EXPECT_EQ(usage.outputTokens, 4);
    EXPECT_EQ(usage.cachedInputTokens, 1);
    // The JSON holds no such count; one stream counts as one request.
    EXPECT_EQ(usage.requestCount, 1);
    EXPECT_EQ(events[2], finished(AIFinishReason::length()));
    EXPECT_TRUE(d.isDone());
    EXPECT_TRUE(d.finish().isEmpty());
}

TEST(ChatStreamDecoder, ReadsARefusalAsTheAnswer)
{
    // The wire says "stop", yet the refusal text seen earlier changes the final reason to refusal.
    // The decoder has to remember it across chunks.
    auto d = decoder();
    EXPECT_EQ(
        decodeAll(d,
            {QStringLiteral(R"({"choices":[{"delta":{"refusal":"I can't help with that."}}]})"),
                QStringLiteral(R"({"choices":[{"delta":{},"finish_reason":"stop"}]})"), QStringLiteral("[DONE]")}),
        (QList<AIStreamEvent> {text("I can't help with that."), finished(AIFinishReason::refusal())}));

    // The same rule for a whole answer, where content is null and the refusal takes its place;
    // mid(1) skips the first event.
    const auto whole = ai::OpenAIChatAdapter::parseChatResponse(
        R"({"id":"x","model":"m","choices":[{"message":{"content":null,"refusal":"No."},"finish_reason":"stop"}]})");
    ASSERT_TRUE(whole.ok());
    EXPECT_EQ(whole->mid(1), (QList<AIStreamEvent> {text("No."), finished(AIFinishReason::refusal())}));
}

TEST(ChatStreamDecoder, FailsOnStreamErrorsAndIgnoresJunk)
{
    auto d = decoder();
    // Text that is not JSON is a success with no events, so one odd line does not end the stream.
    EXPECT_TRUE(d.decode(std::nullopt, QStringLiteral("not json"))->isEmpty());
    // The error may be a bare string instead of an object. The same decoder is used for all these
    // calls, and each one must report its own error.
    EXPECT_EQ(d.decode(std::nullopt, QStringLiteral(R"({"error":"overloaded"})")).error(),
        AIError::providerUnavailable(QStringLiteral("Prov"), std::nullopt, false));
    // A finish reason can also stand for a failure; it then becomes an error result and no
    // finished event.
    EXPECT_EQ(d.decode(std::nullopt, QStringLiteral(R"({"choices":[{"delta":{},"finish_reason":"error"}]})")).error(),
        AIError::network(QStringLiteral("stream error"), false));
    EXPECT_EQ(
        d.decode(std::nullopt, QStringLiteral(R"({"choices":[{"finish_reason":"insufficient_system_resource"}]})"))
            .error()
            .errorCase(),
        AIError::Case::providerUnavailable);
}

TEST(OpenAIChatAdapter, ReadsWholeAnswersFinishReasonsAndModelLists)
{
    // The body has no finish_reason, and the answer still ends with stop. The separate reasoning
    // field comes before the reasoning taken out of the content.
    const auto whole = ai::OpenAIChatAdapter::parseChatResponse(
        R"({"id":"x","model":"m","choices":[{"message":{"reasoning_content":"r","content":"<think>a</think>b"}}]})");
    ASSERT_TRUE(whole.ok());
    EXPECT_EQ(whole->mid(1),
        (QList<AIStreamEvent> {reasoning("r"), reasoning("a"), text("b"), finished(AIFinishReason::stop())}));
    // Valid JSON with an array at the top is still malformed, because the answer must be an
    // object.
    EXPECT_EQ(ai::OpenAIChatAdapter::parseChatResponse("[1]").error(), AIError::malformedResponse());
    EXPECT_EQ(ai::OpenAIChatAdapter::mapFinishReason(QStringLiteral("weird")),
        AIFinishReason::other(QStringLiteral("weird")));
    EXPECT_EQ(ai::OpenAIChatAdapter::mapFinishReason(QStringLiteral("sensitive")),
        AIFinishReason::contentFilter(QStringLiteral("sensitive")));

    // Four entries give three models: the one with neither id nor name is dropped, and a name
    // stands in for a missing id. The order is case-sensitive, so B comes before a, and a before
    // b.
    const auto models = ai::OpenAIChatAdapter::parseModelList(
        R"({"data":[{"id":"b","pricing":{"prompt":"0.000003"}},{"name":"a"},{"nothing":1},{"id":"B","supported_parameters":["reasoning"]}]})");
    ASSERT_TRUE(models.ok());
    ASSERT_EQ(models->size(), 3);
    EXPECT_EQ(models->at(0).id, QStringLiteral("B"));
    EXPECT_EQ(models->at(0).supportsReasoning, true);
    EXPECT_EQ(models->at(0).supportsStructuredOutput, false);
    EXPECT_EQ(models->at(1).id, QStringLiteral("a"));
    // Prices arrive as strings per token: 0.000003 times 1,000,000 is 3.0, compared with a
    // tolerance because of floating-point rounding.
    EXPECT_NEAR(*models->at(2).inputPricePerMillion, 3.0, 1e-9);
    // An empty list is a valid answer, unlike a body that has no object at the top.
    EXPECT_TRUE(ai::OpenAIChatAdapter::parseModelList(R"({"data":[]})")->isEmpty());
    EXPECT_EQ(
        ai::OpenAIChatAdapter::parseModelList("[]").error(), AIError::malformedResponse(QStringLiteral("model list")));
}

TEST(ChatStreamDecoder, AssemblesTheDocumentedStreamReplayedChunkByChunkOverHttps)
{
    QFile fixture(QStringLiteral(VARNEL_AI_FIXTURES "/chat-completions-stream.txt"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray body = fixture.readAll();
    // Cut at odd places so that lines and UTF-8 fall across reads.
    std::vector<std::string> chunks;
    for (qsizetype at = 0; at < body.size(); at += 37)
        chunks.push_back(body.mid(at, 37).toStdString());

    test::HttpsTestServer server;
    server.get("/v1/chat/completions", server.slowBody(chunks, 2ms, "text/event-stream"));
    ai::AITransport transport;
    // Must come before open(), because the TLS handshake needs the test server's authorities to
    // accept its certificate.
    transport.httpClient().addTrustedAuthorities(server.authorities());
    core::HttpRequest request;
    request.url = server.url(QStringLiteral("/v1/chat/completions"));
    auto opened = test::await(transport.open(request));
    ASSERT_TRUE(opened.ok());

    ai::SSELineDecoder lines;
    auto d = decoder();
    QList<AIStreamEvent> events;
    for (;;) {
        auto next = test::await((*opened)->next());
        ASSERT_TRUE(next.ok());
        // Two layers: the result says whether the read worked, and the empty optional inside it
        // marks the end of the body.
        if (!*next)
            break;
        // A read of 37 bytes can complete no event, one or several.
        for (const ai::SSEEvent &event : lines.feed(**next)) {
            auto decoded = d.decode(event.name(), event.data());
            ASSERT_TRUE(decoded.ok());
            events.append(*decoded);
        }
    }
    events.append(d.finish());
    EXPECT_TRUE(d.isDone());
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.first(),
        (AIStreamEvent {AIStreamEvent::Started {QStringLiteral("gpt-4o-mini"), QStringLiteral("chatcmpl-123")}}));
    QString answer;
    for (const AIStreamEvent &event : events) {
        if (const auto *delta = std::get_if<AIStreamEvent::TextDelta>(&event.value))
            answer += delta->text;
    }
    EXPECT_EQ(answer, QStringLiteral("Hello! How can I assist you today?"));
    // Usage is second to last because the finish is kept for the very end.
    EXPECT_EQ(std::get<AIStreamEvent::Usage>(events.at(events.size() - 2).value).usage.outputTokens, 12);
    EXPECT_EQ(events.last(), finished(AIFinishReason::stop()));
}
