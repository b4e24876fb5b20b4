/*
 * Checks how Gemini requests are written and how Gemini answers are read, with no network
 * involved. The helpers build a connection and a one-turn request. The adapter tests compare the
 * URLs, headers and JSON bodies made from them for the two APIs, Interactions and generateContent,
 * which geminiAPI in the dialect chooses between. The decoder tests feed hand-written stream
 * events in order to one decoder object, which keeps state between calls, and compare the
 * resulting event list. Further tests cover whole responses, the model list and the mapping of a
 * 400 error.
 */
#include "ai/client/GeminiAdapter.h"

#include "ai/client/GeminiGenerateDecoder.h"
#include "ai/client/GeminiInteractionsDecoder.h"
#include "ai/client/ProviderErrorMapping.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include <gtest/gtest.h>

using ai::AIContentPart;
using ai::AIError;
using ai::AIFinishReason;
using ai::AIStreamEvent;
using ai::GeminiAdapter;
using ai::GeminiGenerateDecoder;
using ai::GeminiInteractionsDecoder;

namespace {

AIStreamEvent textEvent(const char *t)
{
    // The inner braces build the variant alternative and the outer ones the event that holds it in
    // its value member. The other two event helpers nest the same way.
    return {AIStreamEvent::TextDelta {QString::fromUtf8(t)}};
}

AIStreamEvent reasoning(const char *t)
{
    return {AIStreamEvent::ReasoningDelta {QString::fromUtf8(t)}};
}

AIStreamEvent finishedWith(AIFinishReason reason)
{
    return {AIStreamEvent::Finished {std::move(reason)}};
}

// The argument goes into the dialect unchanged, so a test can also pass a value that names neither
// API. The base URL ends in a slash, and the URLs expected below show that joining a path to it
// must not double that slash.
ai::ResolvedConnection resolved(const char *api)
{
    ai::ResolvedConnection c;
    c.connection.wireProtocol = ai::AIWireProtocol::gemini;
    c.connection.authStyle = ai::AIAuthStyle::xGoogAPIKey;
    c.connection.baseURL = QUrl(QStringLiteral("https://generativelanguage.example/v1beta/"));
    c.connection.dialect.geminiAPI = QString::fromUtf8(api);
    c.secret = QStringLiteral("AIzaSyKEY");
    c.providerName = QStringLiteral("Gemini");
    return c;
}

// Leaves the system text, temperature, reasoning effort and response format unset. A test that
// expects an exact body adds just the fields it is about, because a new default here would change
// the expected bytes of several tests.
ai::AIRequest geminiRequest()
{
    ai::AIRequest r;
    r.model = QStringLiteral("gemini-x");
    r.turns.append({ai::AIRole::user, {AIContentPart::text(QStringLiteral("hi"))}, {}, {}});
    r.parameters.maxOutputTokens = 256;
    return r;
}

// Feeds the pairs in order to the one decoder passed by reference, so the caller can still ask it
// isDone() afterwards. A null name becomes nullopt, meaning that the stream event had no name of
// its own. A failed decode is recorded as a test failure and adds nothing to the list, and the
// remaining events are still decoded.
template <class Decoder>
QList<AIStreamEvent> decodeAll(Decoder &decoder, const QList<std::pair<const char *, const char *>> &events)
{
    QList<AIStreamEvent> out;
    for (const auto &[name, data] : events) {
        auto got = decoder.decode(
            name ? std::optional<QString>(QString::fromUtf8(name)) : std::nullopt, QString::fromUtf8(data));
        EXPECT_TRUE(got.ok());
        if (got.ok())
            out.append(*got);
    }
    return out;
}

} // namespace

// The comparison is on bytes, so key order counts: QJsonObject writes its keys sorted, which puts
// generation_config before input and model. The PDF bytes "%PDF" appear as the base64 text
// JVBERg==.
TEST(GeminiAdapter, WritesTheInteractionsRequestByteExact)
{
    ai::ResolvedConnection c = resolved("interactions");
    ai::AIRequest r = geminiRequest();
    r.system = QStringLiteral("Sys");
    r.parameters.reasoningEffort = QStringLiteral("medium");
    r.parameters.temperature = 0.25;
    // The title "Notes" has no place in the expected body; the document block carries only data,
    // mime_type and type.
    r.turns.first().parts.append(AIContentPart::pdf(QByteArray("%PDF"), QStringLiteral("Notes")));
    // This turn also carries a stored reasoning item and the reasoning text "echo". Neither may
    // show up in the model_output entry, which holds the answer text alone.
    r.turns.append({ai::AIRole::assistant, {AIContentPart::text(QStringLiteral("ok"))},
        {QByteArray(R"({"type":"reasoning"})")}, QStringLiteral("echo")});
    // Temperature was set to 0.25 above, yet generation_config must come out without it. A field
    // listed here is left out even when the request gives it a value.
    c.connection.observedAdaptations.droppedOptionalFields = {QStringLiteral("temperature")};
    const auto http = GeminiAdapter().makeRequest(r, c);
    ASSERT_TRUE(http.ok());
    EXPECT_EQ(http->url, QUrl(QStringLiteral("https://generativelanguage.example/v1beta/interactions")));
    EXPECT_EQ(http->body,
        QByteArray(
            R"({"generation_config":{"max_output_tokens":256,"thinking_level":"medium"},"input":[)"
            R"({"content":[{"text":"hi","type":"text"},{"data":"JVBERg==","mime_type":"application/pdf","type":"document"}],"type":"user_input"},)"
            R"({"content":[{"text":"ok","type":"text"}],"type":"model_output"}],)"
            R"("model":"gemini-x","store":false,"stream":true,"system_instruction":"Sys"})"));
    // The header name is compared without regard to case, as HTTP treats names. If the header were
    // missing, key would stay empty and the comparison below would fail.
    QByteArray key;
    for (const auto &h : http->headers) {
        if (h.first.compare("x-goog-api-key", Qt::CaseInsensitive) == 0)
            key = h.second;
    }
    EXPECT_EQ(key, QByteArray("AIzaSyKEY"));

    // Values outside the four thinking levels are not sent to Interactions; generateContent sends them.
    r.parameters.reasoningEffort = QStringLiteral("xhigh");
    EXPECT_FALSE(GeminiAdapter::interactionsBody(r, c.connection)
                     .value("generation_config")
                     .toObject()
                     .contains("thinking_level"));
    // generateContentBody takes no connection, so the dropped temperature recorded in c cannot
    // reach it. That is why the value 0.25 is still expected here while the Interactions body
    // above omits it.
    EXPECT_EQ(GeminiAdapter::generateContentBody(r).value("generationConfig").toObject().value("thinkingConfig"),
        QJsonObject({{"thinkingLevel", "xhigh"}}));
    EXPECT_EQ(GeminiAdapter::generateContentBody(r).value("generationConfig").toObject().value("temperature"), 0.25);
}

// Covers the other body shape: camelCase keys, the role "model" for the assistant turn and the
// system text wrapped in parts. The model is not named in the body, only in the URL.
TEST(GeminiAdapter, WritesTheGenerateContentRequestByteExact)
{
    const ai::ResolvedConnection c = resolved("generateContent");
    ai::AIRequest r = geminiRequest();
    // The ID already has the "models/" prefix that the path needs. The expected URL contains it
    // once, and the bare ID "gemini-x" further down leads to the same path, so both spellings must
    // be accepted.
    r.model = QStringLiteral("models/gemini-x");
    r.system = QStringLiteral("Sys");
    // The schema is passed as text but must be embedded as a JSON object under responseJsonSchema,
    // not as a quoted string. The schema name "n" does not appear in the body.
    r.responseFormat = ai::AIResponseFormat::jsonSchema(QStringLiteral("n"), QStringLiteral(R"({"type":"object"})"));
    // The explicit length 1 makes the array exactly one byte long, and that byte, 0x01, encodes to
    // AQ==.
    r.turns.first().parts.append(AIContentPart::image(QByteArray("\x01", 1), QStringLiteral("image/png")));
    r.turns.append({ai::AIRole::assistant, {AIContentPart::text(QStringLiteral("ok"))}, {}, {}});
    const auto http = GeminiAdapter().makeRequest(r, c);
    ASSERT_TRUE(http.ok());
    EXPECT_EQ(http->url.toString(QUrl::FullyEncoded),
        QStringLiteral("https://generativelanguage.example/v1beta/models/gemini-x:streamGenerateContent?alt=sse"));
    EXPECT_EQ(http->body,
        QByteArray(
            R"({"contents":[{"parts":[{"text":"hi"},{"inline_data":{"data":"AQ==","mime_type":"image/png"}}],"role":"user"},)"
            R"({"parts":[{"text":"ok"}],"role":"model"}],)"
            R"("generationConfig":{"maxOutputTokens":256,"responseJsonSchema":{"type":"object"},"responseMimeType":"application/json"},)"
            R"("systemInstruction":{"parts":[{"text":"Sys"}]}})"));
    // Streaming decides both the method and the query: with it off, streamGenerateContent becomes
    // generateContent and alt=sse disappears.
    r.parameters.streaming = false;
    r.model = QStringLiteral("gemini-x");
    EXPECT_EQ(GeminiAdapter().makeRequest(r, c)->url.toString(QUrl::FullyEncoded),
        QStringLiteral("https://generativelanguage.example/v1beta/models/gemini-x:generateContent"));
}

// Whatever characters the ID contains, it must stay a single segment between "/v1beta/models/" and
// the method name. IDs that cannot be placed that way must give an error instead of a URL.
TEST(GeminiAdapter, PlacesTheModelIdAsOnePathSegment)
{
    const QUrl base(QStringLiteral("https://generativelanguage.example/v1beta"));
    // Without encoding, "?" would start a query and "#" a fragment: the key could go to another
    // endpoint, or the method part of the path would be cut off.
    for (const char *model : {"gemini?key=x", "gemini#frag", "../../v1/files", "a/b", "gemini:x"}) {
        const auto url = GeminiAdapter::generateContentURL(base, QString::fromUtf8(model), true);
        ASSERT_TRUE(url.ok()) << model;
        EXPECT_EQ(url->host(), QStringLiteral("generativelanguage.example")) << model;
        EXPECT_EQ(QUrlQuery(*url).toString(), QStringLiteral("alt=sse")) << model;
        EXPECT_FALSE(url->hasFragment()) << model;
        // The encoded form is needed for the checks below. In a decoded path the slash inside
        // "a/b" would look like a separator and the count of slashes would be wrong.
        const QString path = url->path(QUrl::FullyEncoded);
        EXPECT_TRUE(path.startsWith(QStringLiteral("/v1beta/models/"))) << path.toStdString();
        EXPECT_TRUE(path.endsWith(QStringLiteral(":streamGenerateContent"))) << path.toStdString();
        // The three slashes are those before v1beta, before models and before the ID. For
        // "../../v1/files" the slashes of the ID itself must therefore be percent-encoded, which
        // also keeps its dots from acting as parent directories.
        EXPECT_EQ(path.count(u'/'), 3) << path.toStdString();
        // Cuts the ID back out of the path: 15 is the length of "/v1beta/models/" and 22 that of
        // ":streamGenerateContent". Decoding what is left must give the original text, so nothing
        // was lost or encoded twice. Both numbers change if the base path or the method name does.
        EXPECT_EQ(QUrl::fromPercentEncoding(path.mid(15).chopped(22).toLatin1()), QString::fromUtf8(model));
    }
    // These are refused rather than encoded. A space or tab makes the ID unusable, "models/" has
    // nothing left once the prefix is taken off, and a bare ".." would be a parent-directory
    // segment by itself, unlike the longer ID above whose slashes are encoded.
    for (const char *model : {"gemini pro", "", "models/", "..", "tab\there"}) {
        const auto url = GeminiAdapter::generateContentURL(base, QString::fromUtf8(model), false);
        ASSERT_FALSE(url.ok()) << model;
        EXPECT_EQ(url.error(), AIError::invalidEndpoint(QStringLiteral("The model ID cannot be used in a URL.")));
    }
}

// Interactions is the default: only the value "generateContent" among those tried here selects the
// other API. The request URL and the decoder must follow the same choice, since a decoder for one
// API cannot read the stream of the other.
TEST(GeminiAdapter, ChoosesTheApiByTheDialect)
{
    const ai::AIRequest r = geminiRequest();
    for (const char *api : {"", "interactions", "other"}) {
        EXPECT_TRUE(GeminiAdapter().makeRequest(r, resolved(api))->url.path().endsWith(QStringLiteral("/interactions")))
            << api;
        auto decoder = GeminiAdapter().makeStreamDecoder(r, resolved(api));
        // The adapter returns the decoder through a common base type, so the cast is how the test
        // learns which class it got; a wrong class gives a null pointer.
        EXPECT_NE(dynamic_cast<GeminiInteractionsDecoder *>(decoder.get()), nullptr) << api;
    }
    auto decoder = GeminiAdapter().makeStreamDecoder(r, resolved("generateContent"));
    EXPECT_NE(dynamic_cast<GeminiGenerateDecoder *>(decoder.get()), nullptr);
}

TEST(GeminiAdapter, ShapesJsonRequestsPerApi)
{
    ai::AIConnection c = resolved("interactions").connection;
    ai::AIRequest r = geminiRequest();
    r.responseFormat = ai::AIResponseFormat::jsonObject();
    QJsonObject body = GeminiAdapter::interactionsBody(r, c);
    // The expected object stands in parentheses because the preprocessor would otherwise take the
    // commas inside its braces as separators between macro arguments.
    EXPECT_EQ(
        body.value("response_format").toObject(), (QJsonObject {{"type", "text"}, {"mime_type", "application/json"}}));
    EXPECT_FALSE(body.contains("system_instruction"));
    EXPECT_EQ(GeminiAdapter::generateContentBody(r).value("generationConfig").toObject(),
        (QJsonObject {{"maxOutputTokens", 256}, {"responseMimeType", "application/json"}}));
    EXPECT_FALSE(GeminiAdapter::generateContentBody(r).contains("systemInstruction"));

    // With the fallback "prompt" recorded, the schema must move from response_format into the
    // system instruction. No system text was set, so the instruction starts with the two line
    // breaks that would separate it from such text. The schema "{}" is appended as it was given.
    r.responseFormat = ai::AIResponseFormat::jsonSchema(QStringLiteral("n"), QStringLiteral("{}"));
    c.observedAdaptations.jsonFallback = QStringLiteral("prompt");
    body = GeminiAdapter::interactionsBody(r, c);
    EXPECT_FALSE(body.contains("response_format"));
    EXPECT_EQ(body.value("system_instruction").toString(),
        QStringLiteral("\n\nReturn only a JSON object that matches this schema, with no other text:\n{}"));
}

// The decoder has to remember the type from step.start, because a step.delta refers to its step
// only by index. Text inside the function_call step is dropped, while a thought summary there
// still counts as reasoning. A delta whose step was never announced is read as answer text.
TEST(GeminiInteractionsDecoder, RoutesStepDeltasByStepType)
{
    GeminiInteractionsDecoder decoder(QStringLiteral("Gemini"), QStringLiteral("g"));
    const auto events = decodeAll(decoder,
        {{nullptr, R"({"event_type":"interaction.created","interaction":{"id":"i1","model":"gemini-x-001"}})"},
            {nullptr, R"({"event_type":"step.delta","delta":{"type":"text","text":"no start "}})"},
            {nullptr, R"({"event_type":"step.start","index":1,"step":{"type":"thought"}})"},
            // The provider documents a thought summary's text inside its "content" block.
            {nullptr,
                R"({"event_type":"step.delta","index":1,"delta":{"type":"thought_summary","content":{"type":"text","text":"Considering."}}})"},
            {nullptr,
                R"({"event_type":"step.delta","index":1,"delta":{"type":"thought_signature","signature":"sig"}})"},
            {nullptr, R"({"event_type":"step.start","index":2,"step":{"type":"function_call"}})"},
            {nullptr, R"({"event_type":"step.delta","index":2,"delta":{"type":"text","text":"ignored"}})"},
            {nullptr,
                R"({"event_type":"step.delta","index":2,"delta":{"type":"thought_summary","text":"tool thought"}})"},
            {nullptr, R"({"event_type":"step.start","index":3,"step":{"type":"model_output"}})"},
            {"step.delta", R"({"index":3,"delta":{"type":"text","text":"Answer"}})"},
            {nullptr, R"({"event_type":"step.delta","index":3,"delta":{"type":"text","text":""}})"},
            {nullptr,
                R"({"event_type":"interaction.completed","interaction":{"status":"completed","usage":{"total_input_tokens":4,"total_output_tokens":6,"total_thought_tokens":2,"total_cached_tokens":1}}})"},
            {nullptr, "[DONE]\n"}});
    // Thirteen inputs give seven events. The three step.start events, the signature, the function
    // call's text, the empty text and the closing [DONE] add nothing, while interaction.completed
    // gives two events, usage and then the finish. The assertion stops the test here on a mismatch
    // because the lines below index the list.
    ASSERT_EQ(events.size(), 7);
    EXPECT_EQ(
        events[0], (AIStreamEvent {AIStreamEvent::Started {QStringLiteral("gemini-x-001"), QStringLiteral("i1")}}));
    EXPECT_EQ(events[1], textEvent("no start "));
    EXPECT_EQ(events[2], reasoning("Considering."));
    EXPECT_EQ(events[3], reasoning("tool thought"));
    // This delta had no event_type in its data; its type came from the name of the stream event,
    // "step.delta". The decoder must accept either source.
    EXPECT_EQ(events[4], textEvent("Answer"));
    const ai::AIUsage &usage = std::get<AIStreamEvent::Usage>(events[5].value).usage;
    EXPECT_EQ(usage.inputTokens, 4);
    EXPECT_EQ(usage.reasoningTokens, 2);
    EXPECT_EQ(usage.cachedInputTokens, 1);
    EXPECT_EQ(events[6], finishedWith(AIFinishReason::stop()));
    EXPECT_TRUE(decoder.isDone());
    // Two other ways for a stream to end: an event named "done", and [DONE] with a space before it
    // and a tab after it. Both finish the decoder without producing an event.
    for (const auto &[name, data] : {std::pair {"done", "{}"}, std::pair {"", " [DONE]\t"}}) {
        GeminiInteractionsDecoder ended(QStringLiteral("Gemini"), QStringLiteral("g"));
        EXPECT_TRUE(ended.decode(QString::fromUtf8(name), QString::fromUtf8(data))->isEmpty());
        EXPECT_TRUE(ended.isDone()) << name;
    }
    GeminiInteractionsDecoder notEnded(QStringLiteral("Gemini"), QStringLiteral("g"));
    EXPECT_TRUE(notEnded.decode(std::nullopt, QStringLiteral("[DONE]\n"))->isEmpty());
    EXPECT_FALSE(notEnded.isDone()) << "only white space other than line breaks is trimmed";

    const struct
    {
        const char *status;
        AIFinishReason reason;
    } cases[] = {{"incomplete", AIFinishReason::length()}, {"max_tokens", AIFinishReason::length()},
        {"failed", AIFinishReason::other(QStringLiteral("failed"))}};
    // Both "incomplete" and "max_tokens" mean that the answer was cut short. A status without a
    // mapping of its own, here "failed", is kept as text in the reason, and a missing status
    // counts as a normal stop.
    for (const auto &c : cases)
        EXPECT_EQ(GeminiAdapter::interactionsFinishReason(QString::fromUtf8(c.status)), c.reason) << c.status;
    EXPECT_EQ(GeminiAdapter::interactionsFinishReason(std::nullopt), AIFinishReason::stop());

    // The third argument lists secrets to keep out of error text. The provider's message repeats
    // the key, so the detail must still exist but no longer contain it. The error also ends the
    // stream, which is why isDone() is expected to be true.
    GeminiInteractionsDecoder failing(QStringLiteral("Gemini"), QStringLiteral("g"), {QStringLiteral("AIzaSyKEY")});
    const auto error = failing.decode(
        std::nullopt, QStringLiteral(R"({"event_type":"error","error":{"message":"bad key AIzaSyKEY","code":"500"}})"));
    ASSERT_FALSE(error.ok());
    ASSERT_TRUE(error.error().providerDetail());
    EXPECT_FALSE(error.error().providerDetail()->contains(QStringLiteral("AIzaSyKEY")));
    EXPECT_TRUE(failing.isDone());
}

// Here a chunk has no event type; the decoder goes by the fields it finds. Parts marked as thought
// become reasoning and other text becomes answer text, in the order of the parts.
TEST(GeminiGenerateDecoder, ReadsChunksThoughtsBlocksAndFinishReasons)
{
    GeminiGenerateDecoder decoder(QStringLiteral("Gemini"), QStringLiteral("g"));
    const auto events = decodeAll(decoder,
        {{nullptr,
             R"({"responseId":"r1","modelVersion":"gemini-x","candidates":[{"content":{"parts":[{"text":"Plan.","thought":true},{"text":"Hel"}]}}]})"},
            {nullptr, R"({"candidates":[{"content":{"parts":[{"text":""},{"inline_data":{}},{"text":"lo"}]}}]})"},
            {nullptr, R"({"usageMetadata":{"promptTokenCount":9}})"},
            {nullptr, R"({"candidates":[7,{"content":{"parts":[{"text":"!"}]}}]})"},
            {nullptr,
                R"({"candidates":[{"finishReason":"STOP","content":{"parts":[]}}],"usageMetadata":{"promptTokenCount":3,"candidatesTokenCount":2,"thoughtsTokenCount":5}})"}});
    // Five chunks give seven events. The first yields the start, the thought and "Hel". Empty text
    // and the inline_data part are passed over, and the chunk holding only usage adds no event.
    // The last chunk yields the usage and the finish, in that order.
    ASSERT_EQ(events.size(), 7);
    EXPECT_EQ(events[0], (AIStreamEvent {AIStreamEvent::Started {QStringLiteral("gemini-x"), QStringLiteral("r1")}}));
    EXPECT_EQ(events[1], reasoning("Plan."));
    EXPECT_EQ(events[2], textEvent("Hel"));
    EXPECT_EQ(events[3], textEvent("lo"));
    EXPECT_EQ(events[4], textEvent("!")) << "the first object among the candidates";
    EXPECT_EQ(std::get<AIStreamEvent::Usage>(events[5].value).usage.reasoningTokens, 5);
    EXPECT_EQ(events[6], finishedWith(AIFinishReason::stop()));
    EXPECT_TRUE(decoder.isDone());

    // A blocked prompt ends the answer at once, so the candidate text "x" in the same chunk must
    // not come through. mid(1) leaves out the leading event, and what remains has to be the finish
    // alone.
    GeminiGenerateDecoder blocked(QStringLiteral("Gemini"), QStringLiteral("g"));
    EXPECT_EQ(
        decodeAll(blocked,
            {{nullptr,
                R"({"promptFeedback":{"blockReason":"SAFETY"},"candidates":[{"content":{"parts":[{"text":"x"}]}}]})"}})
            .mid(1),
        (QList<AIStreamEvent> {finishedWith(AIFinishReason::contentFilter(QStringLiteral("SAFETY")))}));
    EXPECT_EQ(GeminiGenerateDecoder::finishReason(QStringLiteral("SAFETY")),
        AIFinishReason::contentFilter(QStringLiteral("SAFETY")));
    EXPECT_EQ(GeminiGenerateDecoder::finishReason(QStringLiteral("MAX_TOKENS")), AIFinishReason::length());
    // An unmapped reason keeps the provider's own word, so it is still available to the caller.
    EXPECT_EQ(GeminiGenerateDecoder::finishReason(QStringLiteral("MALFORMED_FUNCTION_CALL")),
        AIFinishReason::other(QStringLiteral("MALFORMED_FUNCTION_CALL")));

    // An error can arrive inside a stream that has already begun. The code 503 with the status
    // UNAVAILABLE must become the same kind of error that callers use for an unavailable provider.
    GeminiGenerateDecoder failing(QStringLiteral("Gemini"), QStringLiteral("g"));
    EXPECT_EQ(
        failing
            .decode(std::nullopt,
                QStringLiteral(R"({"error":{"code":503,"message":"The model is overloaded.","status":"UNAVAILABLE"}})"))
            .error()
            .errorCase(),
        AIError::Case::providerUnavailable);
}

// parseResponse receives only the body, without a connection, so it must tell the shapes apart by
// their content: steps for Interactions, candidates for generateContent.
TEST(GeminiAdapter, ReadsWholeAnswersOfBothShapes)
{
    const auto interaction = GeminiAdapter().parseResponse(
        R"({"id":"i","model":"g","status":"completed","steps":[{"type":"user_input","content":[{"type":"text","text":"q"}]},)"
        R"({"type":"thought","signature":"s","summary":[{"type":"text","text":"Thinking."}]},)"
        R"({"type":"model_output","content":[{"type":"text","text":"A"},{"type":"text","text":""}]}],"usage":{"total_output_tokens":3}})");
    ASSERT_TRUE(interaction.ok());
    // The question "q" in the user_input step is not among the events checked below. The empty
    // text at index 3 is kept here, whereas the stream decoder drops an empty text delta.
    ASSERT_EQ(interaction->size(), 6);
    EXPECT_EQ(interaction->at(1), reasoning("Thinking."));
    EXPECT_EQ(interaction->at(2), textEvent("A"));
    EXPECT_EQ(interaction->at(3), textEvent(""));
    EXPECT_EQ(interaction->at(5), finishedWith(AIFinishReason::stop()));

    const auto generated
        = GeminiAdapter().parseResponse(R"({"candidates":[{"content":{"parts":[{"text":"Hi"}]}}],"modelVersion":"g"})");
    ASSERT_TRUE(generated.ok());
    // The body has neither a finish reason nor usage. It must still end with a normal stop, and no
    // usage event may appear between the text and the finish.
    EXPECT_EQ(generated->mid(1), (QList<AIStreamEvent> {textEvent("Hi"), finishedWith(AIFinishReason::stop())}));
    // Valid JSON whose top level is an array is not an answer, so it is reported as malformed
    // rather than read as an empty one.
    EXPECT_EQ(GeminiAdapter().parseResponse("[]").error(), AIError::malformedResponse());
}

// The page size is part of the request so that up to 200 models come back in one answer.
TEST(GeminiAdapter, ListsModelsSortedAndFiltered)
{
    const auto request = GeminiAdapter().makeModelsRequest(resolved(""));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->url.toString(QUrl::FullyEncoded),
        QStringLiteral("https://generativelanguage.example/v1beta/models?pageSize=200"));
    const auto models = GeminiAdapter().parseModels(
        R"({"models":[{"name":"models/b","inputTokenLimit":1000,"outputTokenLimit":64,"displayName":"B"},)"
        R"({"name":"models/embed","supportedGenerationMethods":["embedContent"]},)"
        R"({"name":"models/a","supportedGenerationMethods":["generateContent","countTokens"]},{"displayName":"nameless"}]})");
    ASSERT_TRUE(models.ok());
    // Two of the four entries remain. "embed" lists its methods without generateContent, and the
    // last entry has no name. "b" lists no methods at all and is kept, because a missing list does
    // not prove that the model cannot generate.
    ASSERT_EQ(models->size(), 2);
    // "a" came after "b" in the body, so this order shows the sorting, and both IDs have lost
    // their "models/" prefix.
    EXPECT_EQ(models->at(0).id, QStringLiteral("a"));
    EXPECT_EQ(models->at(1).id, QStringLiteral("b"));
    EXPECT_EQ(models->at(1).contextWindow, 1000);
    EXPECT_EQ(models->at(1).maxOutputTokens, 64);
    EXPECT_EQ(GeminiAdapter().parseModels("[]").error(), AIError::malformedResponse(QStringLiteral("model list")));
}

// The three bodies share the code 400 and the status INVALID_ARGUMENT, so the mapping has to look
// at the details and the message to tell a bad key from a bad parameter.
TEST(ProviderErrorMapping, ReadsARejectedGeminiKeyAsACredentialError)
{
    // The provider answers a wrong key with 400 INVALID_ARGUMENT, not 401.
    const QByteArray body
        = R"({"error":{"code":400,"message":"API key not valid. Please pass a valid API key.","status":"INVALID_ARGUMENT","details":[{"@type":"type.googleapis.com/google.rpc.ErrorInfo","reason":"API_KEY_INVALID","domain":"googleapis.com"}]}})";
    const AIError error = ai::ProviderErrorMapping::mapHTTPError(
        400, {}, body, QStringLiteral("Gemini"), QStringLiteral("g"), {QStringLiteral("AIzaSyKEY")});
    EXPECT_EQ(error.errorCase(), AIError::Case::invalidCredentials);
    const QByteArray byReason
        = R"({"error":{"code":400,"message":"Bad request.","status":"INVALID_ARGUMENT","details":[{"reason":"API_KEY_INVALID"}]}})";
    // The message says nothing about a key here, so the reason API_KEY_INVALID in the details must
    // be enough.
    EXPECT_EQ(
        ai::ProviderErrorMapping::mapHTTPError(400, {}, byReason, QStringLiteral("Gemini"), QStringLiteral("g"), {})
            .errorCase(),
        AIError::Case::invalidCredentials);
    const QByteArray parameter
        = R"({"error":{"code":400,"message":"Invalid value at 'generation_config.temperature'","status":"INVALID_ARGUMENT"}})";
    // Without such a reason the parameter name is read from the message: the last part of
    // 'generation_config.temperature' gives "temperature". The whole body is kept as the error's
    // detail.
    EXPECT_EQ(
        ai::ProviderErrorMapping::mapHTTPError(400, {}, parameter, QStringLiteral("Gemini"), QStringLiteral("g"), {}),
        AIError::unsupportedParameter(QStringLiteral("temperature"), QString::fromUtf8(parameter)));
}
