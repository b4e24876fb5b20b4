/*
 * Checks the OpenAI Responses format in both directions: the URL, headers and JSON body built from
 * a request, and the events read back from a stream or from one whole answer. Small helpers build
 * a plain request and connection, which the adapter tests then alter field by field. The stream
 * tests push several events through one decoder, so what it remembers between events is checked
 * too. Expected events are compared by value, which makes both their order and their exact text
 * matter.
 */
#include "ai/client/OpenAIResponsesAdapter.h"
#include "ai/client/ProviderAdapters.h"
#include "ai/client/ResponsesStreamDecoder.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using ai::AIContentPart;
using ai::AIError;
using ai::AIFinishReason;
using ai::AIStreamEvent;
using ai::OpenAIResponsesAdapter;
using ai::ResponsesStreamDecoder;

namespace {

// Builds the event for visible answer text. Refusal text is expected in this same form, so the
// finish reason alone tells a refusal from an answer.
AIStreamEvent text(const char *t)
{
    return {AIStreamEvent::TextDelta {QString::fromUtf8(t)}};
}

AIStreamEvent finishedEvent(AIFinishReason reason)
{
    return {AIStreamEvent::Finished {std::move(reason)}};
}

// A request with one user turn and no system text, temperature or effort, so a test sees just the
// optional fields it sets itself. The third member of a turn holds raw replay items and is empty
// here.
ai::AIRequest request()
{
    ai::AIRequest r;
    r.model = QStringLiteral("gpt-x");
    r.turns.append({ai::AIRole::user, {AIContentPart::text(QStringLiteral("hi"))}, {}, {}});
    r.parameters.maxOutputTokens = 500;
    return r;
}

ai::ResolvedConnection resolved()
{
    ai::ResolvedConnection c;
    c.connection.wireProtocol = ai::AIWireProtocol::openAIResponses;
    // The base ends in a slash, so joining it with a path must give /v1/responses and not
    // /v1//responses.
    c.connection.baseURL = QUrl(QStringLiteral("https://api.openai.example/v1/"));
    c.secret = QStringLiteral("sk-live-123456");
    c.providerName = QStringLiteral("OpenAI");
    return c;
}

// Runs the events in order through the caller's decoder and joins the results into one flat list,
// since one event may give none, one or several. The decoder is a reference so that the caller can
// ask isDone() afterwards. A decode that returns an error fails the test, so tests that expect an
// error call decode directly.
QList<AIStreamEvent> decodeAll(
    ResponsesStreamDecoder &decoder, const QList<std::pair<const char *, const char *>> &events)
{
    QList<AIStreamEvent> out;
    for (const auto &[name, data] : events) {
        // A null name becomes nullopt, meaning the stream gave no event name and the type must
        // come from the JSON. Converting it to a string instead would pass a name that is present
        // but empty.
        auto got = decoder.decode(
            name ? std::optional<QString>(QString::fromUtf8(name)) : std::nullopt, QString::fromUtf8(data));
        // EXPECT is needed here because a failing ASSERT returns without a value, which does not
        // compile in a function that returns a list.
        EXPECT_TRUE(got.ok());
        if (got.ok())
            out.append(*got);
    }
    return out;
}

} // namespace

// The body can be compared as bytes because QJsonObject keeps its keys sorted, so the compact
// output has one fixed order. A change to any field sent by default therefore breaks this test.
TEST(OpenAIResponsesAdapter, WritesTheRequestByteExact)
{
    ai::ResolvedConnection c = resolved();
    c.connection.dialect.requestEncryptedReasoning = true;
    ai::AIRequest r = request();
    r.system = QStringLiteral("Be brief. https://x/y");
    r.parameters.reasoningEffort = QStringLiteral("low");
    r.parameters.temperature = 0.5;
    // The explicit length takes exactly the bytes 01 and 02, which base64 turns into AQI=, the end
    // of the expected data URL.
    r.turns.first().parts.append(AIContentPart::image(QByteArray("\x01\x02", 2), QStringLiteral("image/png")));
    // The middle replay item is not JSON. The two that parse are expected in their order before
    // the assistant's own text, and the bad one is left out without failing the request.
    r.turns.append({ai::AIRole::assistant, {AIContentPart::text(QStringLiteral("ok"))},
        {QByteArray(R"({"type":"reasoning","id":"rs_1","encrypted_content":"e1"})"), QByteArray("not json"),
            QByteArray(R"({"type":"reasoning","id":"rs_2","encrypted_content":"e2"})")},
        {}});
    // The four bytes of %PDF encode to JVBERg==, and the title Notes must arrive as the file name
    // Notes.pdf.
    r.turns.append({ai::AIRole::user, {AIContentPart::pdf(QByteArray("%PDF"), QStringLiteral("Notes"))}, {}, {}});
    const auto http = OpenAIResponsesAdapter().makeRequest(r, c);
    ASSERT_TRUE(http.ok());
    EXPECT_EQ(http->url, QUrl(QStringLiteral("https://api.openai.example/v1/responses")));
    EXPECT_EQ(http->body,
        QByteArray(
            R"({"include":["reasoning.encrypted_content"],"input":[)"
            R"({"content":[{"text":"hi","type":"input_text"},{"detail":"auto","image_url":"data:image/png;base64,AQI=","type":"input_image"}],"role":"user"},)"
            R"({"encrypted_content":"e1","id":"rs_1","type":"reasoning"},{"encrypted_content":"e2","id":"rs_2","type":"reasoning"},)"
            R"({"content":[{"text":"ok","type":"output_text"}],"role":"assistant"},)"
            R"({"content":[{"file_data":"data:application/pdf;base64,JVBERg==","filename":"Notes.pdf","type":"input_file"}],"role":"user"}],)"
            R"("instructions":"Be brief. https://x/y","max_output_tokens":500,"model":"gpt-x",)"
            R"("reasoning":{"effort":"low","summary":"auto"},"store":false,"stream":true,"temperature":0.5})"));
    QByteArray auth;
    for (const auto &h : http->headers) {
        // HTTP header names are not case sensitive, so the search must not depend on how the
        // adapter spells this one.
        if (h.first.compare("Authorization", Qt::CaseInsensitive) == 0)
            auth = h.second;
    }
    EXPECT_EQ(auth, QByteArray("Bearer sk-live-123456"));

    // The connection still asks for encrypted reasoning, but once responses are stored the body
    // must leave include out. Both settings together decide the field.
    r.parameters.storeResponses = true;
    EXPECT_FALSE(OpenAIResponsesAdapter::responsesBody(r, c.connection).contains("include"));
}

// Fields that an endpoint turned down are kept in observedAdaptations, and the body must omit them
// even though the request sets them. Setting topP and reasoningEffort first shows that the list
// removed them.
TEST(OpenAIResponsesAdapter, LeavesOutWhatTheEndpointRejected)
{
    ai::AIConnection c = resolved().connection;
    ai::AIRequest r = request();
    r.parameters.topP = 0.3;
    r.parameters.reasoningEffort = QStringLiteral("high");
    c.observedAdaptations.droppedOptionalFields
        = {QStringLiteral("top_p"), QStringLiteral("reasoning"), QStringLiteral("store")};
    QJsonObject body = OpenAIResponsesAdapter::responsesBody(r, c);
    EXPECT_FALSE(body.contains("top_p"));
    EXPECT_FALSE(body.contains("reasoning"));
    EXPECT_TRUE(body.contains("store")) << "dropped alone is not enough: the endpoint must also be stateless";
    // store is left out when two conditions hold: it is in the dropped list and the endpoint is
    // stateless. On any other endpoint, leaving it out would hand the choice of storing to the
    // server.
    c.endpointIsStateless = true;
    EXPECT_FALSE(OpenAIResponsesAdapter::responsesBody(r, c).contains("store"));
}

// Takes one schema request down the fallback steps: a strict json_schema, then json_object, then
// no format field and the schema written into the instructions.
TEST(OpenAIResponsesAdapter, ChoosesTheTextFormat)
{
    ai::AIConnection c = resolved().connection;
    ai::AIRequest r = request();
    r.system = QStringLiteral("S");
    r.responseFormat = ai::AIResponseFormat::jsonSchema(QStringLiteral("card"), QStringLiteral(R"({"type":"object"})"));
    // The schema is supplied as text but must arrive as a nested object, not as a quoted string.
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(OpenAIResponsesAdapter::responsesBody(r, c).value("text").toObject(),
        (QJsonObject {{"format",
            QJsonObject {{"type", "json_schema"}, {"name", "card"}, {"schema", QJsonObject {{"type", "object"}}},
                {"strict", true}}}}));
    c.observedAdaptations.jsonFallback = QStringLiteral("json_object");
    EXPECT_EQ(OpenAIResponsesAdapter::responsesBody(r, c).value("text").toObject(),
        (QJsonObject {{"format", QJsonObject {{"type", "json_object"}}}}));
    c.observedAdaptations.jsonFallback = QStringLiteral("prompt");
    const QJsonObject prompted = OpenAIResponsesAdapter::responsesBody(r, c);
    EXPECT_FALSE(prompted.contains("text"));
    EXPECT_EQ(prompted.value("instructions").toString(),
        QStringLiteral(
            "S\n\nReturn only a JSON object that matches this schema, with no other text:\n{\"type\":\"object\"}"));
    // The fallback is still prompt, but a plain JSON object has no schema to spell out, so the
    // instructions stay as S.
    r.responseFormat = ai::AIResponseFormat::jsonObject();
    const QJsonObject objectPrompted = OpenAIResponsesAdapter::responsesBody(r, c);
    EXPECT_FALSE(objectPrompted.contains("text"));
    EXPECT_EQ(objectPrompted.value("instructions").toString(), QStringLiteral("S"));
}

// Nine events go in and seven come out. The numeric delta, the text that is not JSON and the
// reasoning item without encrypted_content give nothing and must not end the stream, while the
// completed event gives two: usage, then the finish.
TEST(ResponsesStreamDecoder, DecodesTheEventsInOrder)
{
    // gpt-x is the model asked for, but Started must report the name from response.created,
    // gpt-x-2026.
    ResponsesStreamDecoder decoder(QStringLiteral("OpenAI"), QStringLiteral("gpt-x"));
    const auto events = decodeAll(decoder,
        {{nullptr, R"({"type":"response.created","response":{"id":"resp_1","model":"gpt-x-2026"}})"},
            {nullptr, R"({"type":"response.reasoning_summary_text.delta","delta":"think"})"},
            {nullptr, R"({"type":"response.output_text.delta","delta":"Hel"})"},
            {"response.output_text.delta", R"({"delta":"lo"})"},
            {nullptr, R"({"type":"response.output_text.delta","delta":7})"}, {nullptr, "not json"},
            {nullptr, R"({"type":"response.output_item.done","item":{"type":"reasoning","id":"r"}})"},
            {nullptr, R"({"type":"response.output_item.done","item":{"type":"reasoning","encrypted_content":"E"}})"},
            {nullptr,
                R"({"type":"response.completed","response":{"status":"completed","usage":{"input_tokens":3,"output_tokens":5,"output_tokens_details":{"reasoning_tokens":2},"input_tokens_details":{"cached_tokens":1}}}})"}});
    ASSERT_EQ(events.size(), 7);
    EXPECT_EQ(
        events[0], (AIStreamEvent {AIStreamEvent::Started {QStringLiteral("gpt-x-2026"), QStringLiteral("resp_1")}}));
    EXPECT_EQ(events[1], (AIStreamEvent {AIStreamEvent::ReasoningDelta {QStringLiteral("think")}}));
    EXPECT_EQ(events[2], text("Hel"));
    EXPECT_EQ(events[3], text("lo"));
    EXPECT_EQ(events[4],
        (AIStreamEvent {AIStreamEvent::ReplayItem {QByteArray(R"({"encrypted_content":"E","type":"reasoning"})")}}));
    // std::get throws when the event is of another kind, so a wrong order fails here instead of
    // reading wrong numbers.
    const ai::AIUsage &usage = std::get<AIStreamEvent::Usage>(events[5].value).usage;
    EXPECT_EQ(usage.inputTokens, 3);
    EXPECT_EQ(usage.outputTokens, 5);
    EXPECT_EQ(usage.reasoningTokens, 2);
    EXPECT_EQ(usage.cachedInputTokens, 1);
    EXPECT_EQ(events[6], finishedEvent(AIFinishReason::stop()));
    EXPECT_TRUE(decoder.isDone());
}

TEST(ResponsesStreamDecoder, FinishesRefusalsIncompleteAnswersAndErrors)
{
    ResponsesStreamDecoder refusing(QStringLiteral("OpenAI"), QStringLiteral("m"));
    // The status says completed, yet the refusal delta before it must turn the reason into a
    // refusal, so the decoder has to remember it between the two events.
    EXPECT_EQ(decodeAll(refusing,
                  {{nullptr, R"({"type":"response.refusal.delta","delta":"I can't help."})"},
                      {nullptr, R"({"type":"response.completed","response":{"status":"completed"}})"}}),
        (QList<AIStreamEvent> {text("I can't help."), finishedEvent(AIFinishReason::refusal())}));

    // Pairs a response object with its expected reason. Known details have their own reason; with
    // no details the status word itself is passed on, as in other("cancelled").
    const struct
    {
        const char *response;
        AIFinishReason reason;
    } cases[] = {
        {R"({"status":"incomplete","incomplete_details":{"reason":"max_output_tokens"}})", AIFinishReason::length()},
        {R"({"status":"incomplete","incomplete_details":{"reason":"content_filter"}})",
            AIFinishReason::contentFilter(QStringLiteral("content_filter"))},
        {R"({"status":"incomplete"})", AIFinishReason::other(QStringLiteral("incomplete"))},
        {R"({"status":"cancelled"})", AIFinishReason::other(QStringLiteral("cancelled"))},
    };
    for (const auto &c : cases) {
        ResponsesStreamDecoder decoder(QStringLiteral("OpenAI"), QStringLiteral("m"));
        // The event type is response.incomplete for all rows, even the cancelled one, so the
        // reason has to come from the response inside. The named variable keeps the bytes alive
        // while decodeAll reads them through constData().
        const QByteArray event = QByteArray(R"({"type":"response.incomplete","response":)") + c.response + "}";
        EXPECT_EQ(decodeAll(decoder, {{nullptr, event.constData()}}), (QList<AIStreamEvent> {finishedEvent(c.reason)}))
            << c.response;
    }

    ResponsesStreamDecoder done(QStringLiteral("OpenAI"), QStringLiteral("m"));
    // The end marker counts despite the space and tab around it. It gives no event but still marks
    // the decoder as done.
    EXPECT_TRUE(decodeAll(done, {{nullptr, " [DONE]\t"}}).isEmpty());
    EXPECT_TRUE(done.isDone());

    // A key the provider echoes in a stream error is masked before it can be kept.
    ResponsesStreamDecoder failing(QStringLiteral("OpenAI"), QStringLiteral("m"), {QStringLiteral("sk-live-123456")});
    const auto error = failing.decode(
        std::nullopt, QStringLiteral(R"({"type":"error","code":"server_error","message":"boom for sk-live-123456"})"));
    ASSERT_FALSE(error.ok());
    ASSERT_TRUE(error.error().providerDetail());
    EXPECT_FALSE(error.error().providerDetail()->contains(QStringLiteral("sk-live-123456")));
    EXPECT_TRUE(failing.isDone());

    ResponsesStreamDecoder failed(QStringLiteral("OpenAI"), QStringLiteral("m"));
    // Here the error object sits under response, whereas the error event above has its code and
    // message at the top level.
    const auto limited = failed.decode(std::nullopt,
        QStringLiteral(
            R"({"type":"response.failed","response":{"error":{"code":"rate_limit_exceeded","message":"Rate limit reached"}}})"));
    ASSERT_FALSE(limited.ok());
    EXPECT_EQ(limited.error().errorCase(), AIError::Case::rateLimited);
}

TEST(OpenAIResponsesAdapter, ReadsWholeAnswersWithRefusalsAsTheAnswer)
{
    // The reasoning item gives a replay item and its summary is not shown as text. The message
    // gives one delta per part, and the search call and the entry without a type add nothing to
    // the six events.
    const auto events = OpenAIResponsesAdapter().parseResponse(
        R"({"id":"resp_9","model":"gpt-x","status":"completed","output":[)"
        R"({"type":"reasoning","id":"rs","summary":[{"type":"summary_text","text":"not shown"}],"encrypted_content":"E"},)"
        R"({"type":"message","role":"assistant","content":[{"type":"output_text","text":"Part one. "},{"type":"output_text","text":"Part two."}]},)"
        R"({"type":"web_search_call"},{"no":"type"}],"usage":{"input_tokens":1,"output_tokens":2}})");
    ASSERT_TRUE(events.ok());
    ASSERT_EQ(events->size(), 6);
    EXPECT_EQ(
        events->at(0), (AIStreamEvent {AIStreamEvent::Started {QStringLiteral("gpt-x"), QStringLiteral("resp_9")}}));
    EXPECT_TRUE(std::holds_alternative<AIStreamEvent::ReplayItem>(events->at(1).value));
    EXPECT_EQ(events->at(2), text("Part one. "));
    EXPECT_EQ(events->at(3), text("Part two."));
    EXPECT_EQ(events->at(5), finishedEvent(AIFinishReason::stop()));

    const auto refused = OpenAIResponsesAdapter().parseResponse(
        R"({"id":"r","model":"m","status":"completed","output":[{"type":"message","content":[{"type":"refusal","refusal":"I can't help with that."}]}]})");
    ASSERT_TRUE(refused.ok());
    // mid(1) skips the Started event, leaving the refusal text and the reason to compare.
    EXPECT_EQ(
        refused->mid(1), (QList<AIStreamEvent> {text("I can't help with that."), finishedEvent(AIFinishReason::refusal())}));

    // An array is valid JSON, but an answer must be an object, so this counts as malformed.
    EXPECT_EQ(OpenAIResponsesAdapter().parseResponse("[1]").error(), AIError::malformedResponse());
}

TEST(OpenAIResponsesAdapter, ListsModelsLikeChatCompletions)
{
    // Fetches the adapter through the protocol table, so the table's entry for this protocol is
    // exercised as well.
    const auto models = ai::providerAdapter(ai::AIWireProtocol::openAIResponses).makeModelsRequest(resolved());
    ASSERT_TRUE(models);
    EXPECT_EQ(models->url, QUrl(QStringLiteral("https://api.openai.example/v1/models")));
    const auto list = OpenAIResponsesAdapter().parseModels(R"({"data":[{"id":"b"},{"id":"a"}]})");
    ASSERT_TRUE(list.ok());
    EXPECT_EQ(list->size(), 2);
}
