/*
 * Checks the HTTP requests that the OpenAI-style chat adapter builds, without sending them. The
 * two builders supply a plain connection and request, and the tests change single fields before
 * calling makeRequest(). Bodies are compared as exact bytes, so key order and escaping count as
 * well as values. The tests then cover the corrections learned for a connection, the ways of
 * asking for JSON, and the Azure addresses.
 */
#include "ai/client/OpenAIChatAdapter.h"

#include <gtest/gtest.h>

using ai::AIContentPart;
using ai::AIRequest;
using ai::OpenAIChatAdapter;
using ai::ResolvedConnection;

namespace {

// Sets no protocol, sign-in style or dialect, so the tests that use it unchanged also fix the
// default values: a bearer header and a 120-second timeout.
ResolvedConnection resolvedConnection()
{
    ResolvedConnection resolved;
    resolved.connection.baseURL = QUrl(QStringLiteral("https://api.example/v1/"));
    resolved.secret = QStringLiteral("sk-test");
    resolved.providerName = QStringLiteral("Prov");
    return resolved;
}

// The user turn has two text parts on purpose. The expected bodies show them joined into one
// string with a blank line between, "a/b\n\nc", and the slash shows that it is written without a
// backslash.
AIRequest basicRequest()
{
    AIRequest request;
    request.model = QStringLiteral("gpt-x");
    request.system = QStringLiteral("Be brief.");
    request.turns.append({ai::AIRole::user,
        {AIContentPart::text(QStringLiteral("a/b")), AIContentPart::text(QStringLiteral("c"))}, {}, {}});
    request.parameters.maxOutputTokens = 100;
    request.parameters.temperature = 0.5;
    return request;
}

// Returns the first match, ignoring case. A missing header gives an empty array, which fails a
// comparison with a non-empty expected value.
QByteArray header(const core::HttpRequest &request, const QByteArray &name)
{
    for (const auto &h : request.headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

} // namespace

// The system text becomes the first message rather than a field of its own. A streaming request
// also carries stream_options, which asks the provider to send usage.
TEST(OpenAIChatAdapter, WritesTheRequestBodyByteExactWithSortedKeys)
{
    const auto request = OpenAIChatAdapter().makeRequest(basicRequest(), resolvedConnection());
    ASSERT_TRUE(request.ok());
    EXPECT_EQ(request->body,
        QByteArray(
            R"({"max_tokens":100,"messages":[{"content":"Be brief.","role":"system"},{"content":"a/b\n\nc","role":"user"}],)"
            R"("model":"gpt-x","stream":true,"stream_options":{"include_usage":true},"temperature":0.5})"));
    EXPECT_EQ(request->url, QUrl(QStringLiteral("https://api.example/v1/chat/completions")));
    EXPECT_EQ(request->method, QByteArray("POST"));
    EXPECT_EQ(header(*request, "Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(header(*request, "Accept"), QByteArray("text/event-stream"));
    EXPECT_EQ(header(*request, "Authorization"), QByteArray("Bearer sk-test"));
    EXPECT_EQ(request->timeout, std::chrono::seconds(120));
}

TEST(OpenAIChatAdapter, FollowsDialectAndObservedAdaptations)
{
    ResolvedConnection resolved = resolvedConnection();
    // Only the key changes: the limit of 100 is sent as max_completion_tokens. Sorting happens
    // with the new name, so the field now stands before messages.
    resolved.connection.observedAdaptations.renamedFields.insert(
        QStringLiteral("max_tokens"), QStringLiteral("max_completion_tokens"));
    // The basic request sets the temperature to 0.5, but a field recorded here must be missing
    // from the body.
    resolved.connection.observedAdaptations.droppedOptionalFields.insert(QStringLiteral("temperature"));
    // The system text set below already contains the word JSON, so the expected message is
    // unchanged and nothing is added to it.
    resolved.connection.dialect.jsonModeNeedsWordJSON = true;
    resolved.connection.dialect.thinkingToggle = QStringLiteral("enableThinkingFlag");
    resolved.connection.parameters.requestTimeoutSeconds = 10;
    AIRequest request = basicRequest();
    request.system = QStringLiteral("Answer in JSON.");
    request.parameters.streaming = false;
    // The toggle chosen in the dialect turns this into enable_thinking:false. The reasoning effort
    // is independent of it and is still written as "low".
    request.parameters.thinkingEnabled = false;
    request.parameters.reasoningEffort = QStringLiteral("low");
    request.responseFormat = ai::AIResponseFormat::jsonObject();
    // The reasoning text "why" is not sent back; the expected assistant message holds only "ok".
    request.turns.append(
        {ai::AIRole::assistant, {AIContentPart::text(QStringLiteral("ok"))}, {}, QStringLiteral("why")});
    // A turn with an image or file cannot be a plain string, so its content becomes an array of
    // typed blocks, while the text-only turns stay strings. The bytes 01 02 appear as AQI= and "%"
    // as JQ== inside data URLs.
    request.turns.append({ai::AIRole::user,
        {AIContentPart::text(QStringLiteral("see")), AIContentPart::image("\x01\x02", QStringLiteral("image/png")),
            AIContentPart::pdf("%", QStringLiteral("notes.pdf"))},
        {}, {}});
    const auto http = OpenAIChatAdapter().makeRequest(request, resolved);
    ASSERT_TRUE(http.ok());
    EXPECT_EQ(http->body,
        QByteArray(
            R"({"enable_thinking":false,"max_completion_tokens":100,"messages":[{"content":"Answer in JSON.","role":"system"},)"
            R"({"content":"a/b\n\nc","role":"user"},{"content":"ok","role":"assistant"},)"
            R"({"content":[{"text":"see","type":"text"},{"image_url":{"url":"data:image/png;base64,AQI="},"type":"image_url"},)"
            R"({"file":{"file_data":"data:application/pdf;base64,JQ==","filename":"notes.pdf.pdf"},"type":"file"}],"role":"user"}],)"
            R"("model":"gpt-x","reasoning_effort":"low","response_format":{"type":"json_object"},"stream":false})"));
    // With streaming off, the Accept header asks for JSON instead of an event stream, and
    // stream_options is gone from the body.
    EXPECT_EQ(header(*http, "Accept"), QByteArray("application/json"));
    // The connection asked for 10 seconds, but the request gets 30, so a short setting is raised.
    EXPECT_EQ(http->timeout, std::chrono::seconds(30));
}

// The mode follows from the requested format, the dialect's level and a recorded fallback. The
// fallback outranks the dialect: a schema dialect gives schema mode, but "json_object" lowers it
// to object and "prompt" to instructions in the text.
TEST(OpenAIChatAdapter, ChoosesTheJsonModeAndWritesThePromptFallback)
{
    using Case = OpenAIChatAdapter::JSONMode::Case;
    ai::AIChatDialect schemaDialect;
    schemaDialect.responseFormat = ai::StructuredOutputLevel::jsonSchema;
    const auto schema
        = ai::AIResponseFormat::jsonSchema(QStringLiteral("card"), QStringLiteral(R"({"type":"object"})"));
    EXPECT_EQ(OpenAIChatAdapter::jsonMode(schema, schemaDialect, std::nullopt).kind, Case::schema);
    EXPECT_EQ(OpenAIChatAdapter::jsonMode(schema, schemaDialect, QStringLiteral("json_object")).kind, Case::object);
    EXPECT_EQ(OpenAIChatAdapter::jsonMode(schema, schemaDialect, QStringLiteral("prompt")).kind, Case::prompt);
    ai::AIChatDialect plain;
    plain.responseFormat = ai::StructuredOutputLevel::none;
    // A dialect without JSON support leaves only the prompt, and since a plain JSON object has no
    // schema, "{}" takes its place.
    EXPECT_EQ(OpenAIChatAdapter::jsonMode(ai::AIResponseFormat::jsonObject(), plain, std::nullopt),
        (OpenAIChatAdapter::JSONMode {Case::prompt, {}, QStringLiteral("{}")}));
    // A text request stays without a JSON mode even though the fallback says "prompt".
    EXPECT_EQ(OpenAIChatAdapter::jsonMode(ai::AIResponseFormat::text(), schemaDialect, QStringLiteral("prompt")).kind,
        Case::none);

    ResolvedConnection resolved = resolvedConnection();
    resolved.connection.dialect = schemaDialect;
    AIRequest request = basicRequest();
    // With no system text, the first body has no system message at all, so the one in the second
    // body comes entirely from the fallback.
    request.system.clear();
    request.parameters.temperature.reset();
    request.responseFormat = schema;
    EXPECT_EQ(OpenAIChatAdapter().makeRequest(request, resolved)->body,
        QByteArray(
            R"({"max_tokens":100,"messages":[{"content":"a/b\n\nc","role":"user"}],"model":"gpt-x",)"
            R"("response_format":{"json_schema":{"name":"card","schema":{"type":"object"},"strict":true},"type":"json_schema"},)"
            R"("stream":true,"stream_options":{"include_usage":true}})"));
    // From here on the same request must lose response_format and gain a system message with the
    // schema. The schema sits inside a JSON string there, so its quotes are escaped, and the text
    // begins with the line breaks that would follow a system text.
    resolved.connection.observedAdaptations.jsonFallback = QStringLiteral("prompt");
    EXPECT_EQ(OpenAIChatAdapter().makeRequest(request, resolved)->body,
        QByteArray(
            R"({"max_tokens":100,"messages":[{"content":"\n\nReturn only a JSON object (json) that matches this schema, with no other text:\n{\"type\":\"object\"}","role":"system"},)"
            R"({"content":"a/b\n\nc","role":"user"}],"model":"gpt-x","stream":true,"stream_options":{"include_usage":true}})"));
}

TEST(OpenAIChatAdapter, BuildsAzureDeploymentAndModelListAddresses)
{
    ResolvedConnection resolved = resolvedConnection();
    resolved.connection.baseURL = QUrl(QStringLiteral("https://res.openai.azure.com"));
    ai::AzureSettings azure;
    // Without the v1 path, the deployment name is part of the address and the API version goes
    // into the query.
    azure.useV1Path = false;
    azure.deployment = QStringLiteral("my-dep");
    azure.apiVersion = QStringLiteral("2024-10-21");
    resolved.connection.azure = azure;
    EXPECT_EQ(OpenAIChatAdapter::endpointURL(resolved.connection),
        QUrl(QStringLiteral(
            "https://res.openai.azure.com/openai/deployments/my-dep/chat/completions?api-version=2024-10-21")));
    // There is no model list address in this form, so the adapter returns no request, and a caller
    // must check for that before using it.
    EXPECT_FALSE(OpenAIChatAdapter().makeModelsRequest(resolved));
    // Now the deployment and the version are ignored and the usual paths are added directly to the
    // base URL, which has no path of its own here.
    resolved.connection.azure->useV1Path = true;
    EXPECT_EQ(OpenAIChatAdapter::endpointURL(resolved.connection),
        QUrl(QStringLiteral("https://res.openai.azure.com/chat/completions")));
    const auto models = OpenAIChatAdapter().makeModelsRequest(resolved);
    ASSERT_TRUE(models);
    EXPECT_EQ(models->url, QUrl(QStringLiteral("https://res.openai.azure.com/models")));
    EXPECT_EQ(models->method, QByteArray("GET"));
    // Listing models uses 30 seconds, not the 120 seconds a chat request gets by default.
    EXPECT_EQ(models->timeout, std::chrono::seconds(30));
}
