#include "ai/client/AITransport.h"
#include "ai/client/AnthropicMessagesAdapter.h"
#include "ai/client/AnthropicStreamDecoder.h"
#include "ai/client/SSELineDecoder.h"
#include "support/Await.h"
#include "support/HttpsTestServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using ai::AIContentPart;
using ai::AIError;
using ai::AIFinishReason;
using ai::AIStreamEvent;
using ai::AnthropicMessagesAdapter;
using ai::AnthropicStreamDecoder;
using namespace std::chrono_literals;

namespace {

ai::AIConnection connection(const char *version = nullptr)
{
    ai::AIConnection c;
    c.baseURL = QUrl(QStringLiteral("https://api.anthropic.example"));
    if (version)
        c.anthropicVersion = QString::fromUtf8(version);
    return c;
}

ai::AIRequest request(qint64 maxTokens, std::optional<bool> thinking)
{
    ai::AIRequest r;
    r.model = QStringLiteral("claude-x");
    r.turns.append({ai::AIRole::user, {AIContentPart::text(QStringLiteral("hi"))}, {}, {}});
    r.parameters.maxOutputTokens = maxTokens;
    r.parameters.thinkingEnabled = thinking;
    r.parameters.temperature = 0.5;
    r.parameters.topP = 0.9;
    return r;
}

QJsonObject body(const ai::AIRequest &r, const ai::AIConnection &c)
{
    return AnthropicMessagesAdapter::messagesBody(r, c);
}

QList<AIStreamEvent> decodeAll(AnthropicStreamDecoder &decoder, const QStringList &events)
{
    QList<AIStreamEvent> out;
    for (const QString &e : events) {
        auto got = decoder.decode(std::nullopt, e);
        EXPECT_TRUE(got.ok());
        if (got.ok())
            out.append(*got);
    }
    return out;
}

} // namespace

TEST(AnthropicMessagesAdapter, ShapesThinkingAndSamplingByVersion)
{
    const QJsonObject adaptive = body(request(4096, true), connection("  "));
    EXPECT_EQ(adaptive.value("thinking").toObject(), (QJsonObject {{"type", "adaptive"}, {"display", "summarized"}}));
    EXPECT_FALSE(adaptive.contains("temperature"));
    EXPECT_FALSE(adaptive.contains("top_p"));

    const QJsonObject older = body(request(4096, true), connection("2023-06-01"));
    EXPECT_EQ(older.value("thinking").toObject(), (QJsonObject {{"type", "enabled"}, {"budget_tokens", 2048}}));
    EXPECT_EQ(older.value("temperature").toDouble(), 0.5);
    EXPECT_EQ(older.value("top_p").toDouble(), 0.9);
    EXPECT_EQ(
        body(request(1500, true), connection("2023-06-01")).value("thinking").toObject().value("budget_tokens"), 1024);
    EXPECT_EQ(
        body(request(2049, true), connection("2023-06-01")).value("thinking").toObject().value("budget_tokens"), 1024);
    EXPECT_EQ(
        body(request(4096, false), connection()).value("thinking").toObject(), (QJsonObject {{"type", "disabled"}}));
    EXPECT_FALSE(body(request(4096, std::nullopt), connection()).contains("thinking"));
}

TEST(AnthropicMessagesAdapter, KeepsTheThinkingBudgetBelowMaxTokens)
{
    // A budget of 1024 with max_tokens 1024 or less would be rejected by the provider.
    for (qint64 maxTokens : {1, 512, 1024}) {
        const QJsonObject b = body(request(maxTokens, true), connection("2023-06-01"));
        EXPECT_FALSE(b.contains("thinking")) << maxTokens;
    }
    for (qint64 maxTokens : {1025, 2047, 2048, 100000}) {
        const QJsonObject b = body(request(maxTokens, true), connection("2023-06-01"));
        const qint64 budget = b.value("thinking").toObject().value("budget_tokens").toInteger();
        EXPECT_LT(budget, maxTokens);
        EXPECT_GE(budget, 1024);
    }
}

TEST(AnthropicMessagesAdapter, WritesTheRequestByteExact)
{
    ai::ResolvedConnection resolved;
    resolved.connection = connection();
    resolved.connection.presetID = QStringLiteral("anthropic");
    resolved.secret = QStringLiteral("sk-ant-key");
    resolved.headerValues = {{QStringLiteral("anthropic-version"), QStringLiteral("1999-01-01")}};
    ai::AIRequest r = request(1000, std::nullopt);
    r.system = QStringLiteral("Sys");
    r.wantsNativeCitations = true;
    r.turns.first().parts.append(
        AIContentPart::sourceDocument(QStringLiteral("3"), QStringLiteral("Slides"), QStringLiteral("body")));
    r.turns.append({ai::AIRole::assistant, {AIContentPart::text(QStringLiteral("ok"))},
        {QByteArray(R"({"type":"thinking","thinking":"t","signature":"s"})"), QByteArray("not json")}, {}});
    r.parameters.reasoningEffort = QStringLiteral("high");
    const auto http = AnthropicMessagesAdapter().makeRequest(r, resolved);
    ASSERT_TRUE(http.ok());
    EXPECT_EQ(http->body,
        QByteArray(
            R"({"max_tokens":1000,"messages":[{"content":[{"text":"hi","type":"text"},)"
            R"({"citations":{"enabled":true},"source":{"data":"body","media_type":"text/plain","type":"text"},"title":"[3] Slides","type":"document"}],"role":"user"},)"
            R"({"content":[{"signature":"s","thinking":"t","type":"thinking"},{"text":"ok","type":"text"}],"role":"assistant"}],)"
            R"("model":"claude-x","output_config":{"effort":"high"},"stream":true,"system":"Sys"})"));
    EXPECT_EQ(http->url, QUrl(QStringLiteral("https://api.anthropic.example/v1/messages")));
    QByteArray version;
    for (const auto &h : http->headers) {
        if (h.first.compare("anthropic-version", Qt::CaseInsensitive) == 0)
            version = h.second;
    }
    EXPECT_EQ(version, QByteArray("2026-10-21"));

    r.responseFormat = ai::AIResponseFormat::jsonSchema(QStringLiteral("n"), QStringLiteral("not json"));
    const QJsonObject native = AnthropicMessagesAdapter::messagesBody(r, resolved.connection);
    EXPECT_EQ(native.value("output_config").toObject().value("format").toObject(),
        (QJsonObject {{"type", "json_schema"}, {"schema", QJsonObject()}}));
    EXPECT_FALSE(native.value("messages")
                     .toArray()
                     .first()
                     .toObject()
                     .value("content")
                     .toArray()
                     .at(1)
                     .toObject()
                     .contains("citations"));
    resolved.connection.presetID = QStringLiteral("other");
    const QJsonObject prompted = AnthropicMessagesAdapter::messagesBody(r, resolved.connection);
    EXPECT_EQ(prompted.value("system").toString(),
        QStringLiteral("Sys\n\nReturn only a JSON object that matches this schema, with no other text:\nnot json"));
    EXPECT_FALSE(prompted.value("output_config").toObject().contains("format"));
}

TEST(AnthropicStreamDecoder, DecodesBlocksCitationsAndErrors)
{
    AnthropicStreamDecoder decoder(QStringLiteral("Anthropic"), QStringLiteral("m"));
    const auto events = decodeAll(decoder,
        {R"({"type":"content_block_delta","index":0,"delta":{"type":"citations_delta","citation":{"cited_text":"c","document_index":0}}})",
            R"({"type":"content_block_delta","index":0,"delta":{"type":"signature_delta","signature":"x"}})",
            R"({"type":"content_block_delta","index":0,"delta":{"type":"thinking_delta","thinking":""}})",
            R"({"type":"content_block_delta","index":1,"delta":{"type":"text_delta","text":"twelve chars"}})",
            R"({"type":"content_block_delta","index":1,"delta":{"type":"citations_delta","citation":{"cited_text":"d"}}})",
            R"({"type":"message_delta","delta":{"stop_reason":"weird"}})", R"({"type":"message_stop"})"});
    ASSERT_EQ(events.size(), 5);
    EXPECT_EQ(std::get<AIStreamEvent::Citation>(events[0].value).citation.answerOffset, 0);
    EXPECT_EQ(std::get<AIStreamEvent::Citation>(events[2].value).citation.answerOffset, 12);
    EXPECT_EQ(events[4], (AIStreamEvent {AIStreamEvent::Finished {AIFinishReason::other(QStringLiteral("weird"))}}));
    EXPECT_TRUE(decoder.isDone());

    AnthropicStreamDecoder failing(QStringLiteral("Anthropic"), QStringLiteral("m"), {QStringLiteral("my-secret-key")});
    const auto error = failing.decode(
        QStringLiteral("error"), R"({"type":"error","error":{"type":"api_error","message":"bad my-secret-key"}})");
    ASSERT_FALSE(error.ok());
    EXPECT_EQ(error.error(), AIError::network(QStringLiteral("bad \u2022\u2022\u2022\u2022"), false));
    EXPECT_EQ(
        failing.decode(std::nullopt, R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})")
            .error()
            .errorCase(),
        AIError::Case::providerUnavailable);
}

TEST(AnthropicMessagesAdapter, ReadsWholeAnswersAndModelLists)
{
    const auto events = AnthropicMessagesAdapter::parseMessageResponse(
        R"({"id":"m1","model":"c","content":[{"type":"thinking","thinking":"t","signature":"s"},{"type":"text","text":"abc","citations":[{"cited_text":"x"}]}],"usage":{"input_tokens":2,"output_tokens":3},"stop_reason":"max_tokens"})");
    ASSERT_TRUE(events.ok());
    ASSERT_EQ(events->size(), 7);
    EXPECT_EQ(events->at(1), (AIStreamEvent {AIStreamEvent::ReasoningDelta {QStringLiteral("t")}}));
    EXPECT_TRUE(std::holds_alternative<AIStreamEvent::ReplayItem>(events->at(2).value));
    EXPECT_EQ(std::get<AIStreamEvent::Citation>(events->at(3).value).citation.answerOffset, 3);
    EXPECT_EQ(events->at(6), (AIStreamEvent {AIStreamEvent::Finished {AIFinishReason::length()}}));

    const auto models = AnthropicMessagesAdapter::parseModelList(
        R"({"data":[{"id":"z","capabilities":{"image_input":{"supported":false},"pdf_input":"yes"}},{"x":1},{"id":"a","max_tokens":64000}]})");
    ASSERT_TRUE(models.ok());
    ASSERT_EQ(models->size(), 2);
    EXPECT_EQ(models->at(0).id, QStringLiteral("z"));
    EXPECT_EQ(models->at(0).acceptsImages, false);
    EXPECT_EQ(models->at(0).acceptsPDF, std::nullopt);
    EXPECT_EQ(models->at(1).maxOutputTokens, 64000);
    EXPECT_TRUE(AnthropicMessagesAdapter::parseModelList("{}")->isEmpty());
}

TEST(AnthropicStreamDecoder, AssemblesTheDocumentedStreamReplayedOverHttps)
{
    QFile fixture(QStringLiteral(VARNEL_AI_FIXTURES "/anthropic-messages-stream.txt"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray bytes = fixture.readAll();
    std::vector<std::string> chunks;
    for (qsizetype at = 0; at < bytes.size(); at += 53)
        chunks.push_back(bytes.mid(at, 53).toStdString());
    test::HttpsTestServer server;
    server.get("/v1/messages", server.slowBody(chunks, 2ms, "text/event-stream"));
    ai::AITransport transport;
    transport.httpClient().addTrustedAuthorities(server.authorities());
    core::HttpRequest http;
    http.url = server.url(QStringLiteral("/v1/messages"));
    auto opened = test::await(transport.open(http));
    ASSERT_TRUE(opened.ok());
    ai::SSELineDecoder lines;
    AnthropicStreamDecoder decoder(QStringLiteral("Anthropic"), QStringLiteral("claude"));
    QList<AIStreamEvent> events;
    for (;;) {
        auto next = test::await((*opened)->next());
        ASSERT_TRUE(next.ok());
        if (!*next)
            break;
        for (const ai::SSEEvent &event : lines.feed(**next)) {
            auto decoded = decoder.decode(event.name(), event.data());
            ASSERT_TRUE(decoded.ok());
            events.append(*decoded);
        }
    }
    EXPECT_TRUE(decoder.isDone());
    QString answer, reasoningText;
    QByteArray replay;
    for (const AIStreamEvent &event : events) {
        if (const auto *t = std::get_if<AIStreamEvent::TextDelta>(&event.value))
            answer += t->text;
        if (const auto *r = std::get_if<AIStreamEvent::ReasoningDelta>(&event.value))
            reasoningText += r->text;
        if (const auto *item = std::get_if<AIStreamEvent::ReplayItem>(&event.value))
            replay = item->item;
    }
    EXPECT_EQ(answer, QStringLiteral("Hello!"));
    EXPECT_EQ(reasoningText, QStringLiteral("I need to find the GCD of 1071 and 462 using the Euclidean algorithm."));
    EXPECT_EQ(replay,
        QByteArray(
            R"({"signature":"EqQBCgIYAhIM1gbcDa9GJwZA2b3hGgxBdjrkzLoky3dl1pkiMOYds","thinking":"I need to find the GCD of 1071 and 462 using the Euclidean algorithm.","type":"thinking"})"));
    const auto &usage = std::get<AIStreamEvent::Usage>(events.at(events.size() - 2).value).usage;
    EXPECT_EQ(usage.inputTokens, 25);
    EXPECT_EQ(usage.outputTokens, 15);
    EXPECT_EQ(events.first(),
        (AIStreamEvent {AIStreamEvent::Started {
            QStringLiteral("claude-opus-4-6"), QStringLiteral("msg_1nZdL29xx5MUA1yADyHTEsnR8uuvGzszyY")}}));
    EXPECT_EQ(events.last(), (AIStreamEvent {AIStreamEvent::Finished {AIFinishReason::stop()}}));
}
