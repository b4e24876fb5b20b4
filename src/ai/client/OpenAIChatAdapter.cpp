/*
 * Builds chat completions requests from the program's own request type and hands the answers to a
 * stream decoder or a whole-body parser. The body is shaped by three inputs: what the caller asked
 * for, what the connection's dialect supports, and the adaptations observed for that connection,
 * which can rename or drop fields. The JSON mode is settled first because it affects both the
 * system prompt and the response format field. The adapter's methods keep no state between calls.
 */
#include "OpenAIChatAdapter.h"

#include "ChatStreamDecoder.h"
#include "ProviderAdapterSupport.h"
#include "core/JsonWrite.h"

#include <QJsonArray>
#include <QUrlQuery>

#include <algorithm>

namespace ai {

namespace {

using Support = ProviderAdapterSupport;

// Source documents count as text because they are sent as text blocks. An empty list also passes,
// so such a message gets string content rather than an empty array.
bool chatPartsArePlainText(const QList<AIContentPart> &parts)
{
    return std::all_of(parts.begin(), parts.end(), [](const AIContentPart &part) {
        return std::holds_alternative<AIContentPart::Text>(part.value)
            || std::holds_alternative<AIContentPart::SourceDocument>(part.value);
    });
}

} // namespace

QUrl OpenAIChatAdapter::endpointURL(const AIConnection &connection)
{
    // Plain connections and Azure's v1 path share one address form; only the deployment form names
    // the deployment in the path and needs an API version in the query.
    if (!connection.azure || connection.azure->useV1Path)
        return Support::endpointURL(connection.baseURL, QStringLiteral("/chat/completions"));
    QUrl url = Support::endpointURL(connection.baseURL,
        QStringLiteral("/openai/deployments/") + connection.azure->deployment + QStringLiteral("/chat/completions"));
    if (!url.isValid())
        return connection.baseURL;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("api-version"), connection.azure->apiVersion);
    url.setQuery(query);
    return url.isValid() ? url : connection.baseURL;
}

// Chooses how JSON output is obtained: by a schema field, by a plain object field, or by wording
// in the prompt. An observed fallback can only lower the level. For a schema request on a dialect
// with full support, no fallback gives schema, "json_object" gives object, and "prompt" gives
// prompt.
OpenAIChatAdapter::JSONMode OpenAIChatAdapter::jsonMode(
    const AIResponseFormat &requested, const AIChatDialect &dialect, const std::optional<QString> &jsonFallback)
{
    using Case = JSONMode::Case;
    // An unset fallback compares unequal to the string, so no separate check for a value is
    // needed.
    const bool promptFallback = jsonFallback == QStringLiteral("prompt");
    switch (requested.kind) {
    case AIResponseFormat::Case::text:
        return {};
    case AIResponseFormat::Case::jsonObject:
        // A plain object request has no schema of its own, so "{}" stands in for the one the
        // prompt text quotes.
        if (promptFallback || dialect.responseFormat == StructuredOutputLevel::none)
            return {Case::prompt, {}, QStringLiteral("{}")};
        return {Case::object, {}, {}};
    case AIResponseFormat::Case::jsonSchema:
        if (promptFallback || dialect.responseFormat == StructuredOutputLevel::none)
            return {Case::prompt, {}, requested.schema};
        // Object mode carries no schema, so from here on the server is told only that the answer
        // must be an object.
        if (jsonFallback == QStringLiteral("json_object")
            || dialect.responseFormat == StructuredOutputLevel::jsonObject)
            return {Case::object, {}, {}};
        return {Case::schema, requested.name, requested.schema};
    }
    // Reached only when kind holds a value outside the cases above; it then acts like plain text.
    return {};
}

QJsonObject OpenAIChatAdapter::contentPart(const AIContentPart &part)
{
    if (const auto *text = std::get_if<AIContentPart::Text>(&part.value))
        return {{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text->text}};
    if (const auto *image = std::get_if<AIContentPart::Image>(&part.value)) {
        // Image bytes travel inside the JSON as a data URL: the two bytes "Hi" of type image/png
        // become "data:image/png;base64,SGk=".
        const QString url = QStringLiteral("data:") + image->mimeType + QStringLiteral(";base64,")
            + QString::fromLatin1(image->data.toBase64());
        return {{QStringLiteral("type"), QStringLiteral("image_url")},
            {QStringLiteral("image_url"), QJsonObject {{QStringLiteral("url"), url}}}};
    }
    if (const auto *pdf = std::get_if<AIContentPart::Pdf>(&part.value)) {
        const QString data = QStringLiteral("data:application/pdf;base64,") + QString::fromLatin1(pdf->data.toBase64());
        return {{QStringLiteral("type"), QStringLiteral("file")},
            {QStringLiteral("file"),
                QJsonObject {{QStringLiteral("filename"), QString(pdf->title + QStringLiteral(".pdf"))},
                    {QStringLiteral("file_data"), data}}}};
    }
    // The remaining alternative is taken for granted, and std::get throws on any other. A new kind
    // of part therefore needs its own branch above this line.
    const auto &source = std::get<AIContentPart::SourceDocument>(part.value);
    return {{QStringLiteral("type"), QStringLiteral("text")},
        {QStringLiteral("text"), Support::sourceDocumentBlock(source.marker, source.title, source.text)}};
}

// Any role other than assistant is sent as "user"; the system prompt does not pass through here
// but is added by chatBody.
QJsonObject OpenAIChatAdapter::encodeMessage(const AITurn &turn, const AIChatDialect &dialect)
{
    QJsonObject message;
    message.insert(
        QStringLiteral("role"), turn.role == AIRole::assistant ? QStringLiteral("assistant") : QStringLiteral("user"));
    // Plain text goes out as one string, and the array form is kept for messages that hold an
    // image or a PDF.
    if (chatPartsArePlainText(turn.parts)) {
        message.insert(QStringLiteral("content"), plainText(turn.parts));
    } else {
        QJsonArray parts;
        for (const AIContentPart &part : turn.parts)
            parts.append(contentPart(part));
        message.insert(QStringLiteral("content"), parts);
    }
    // Earlier reasoning is sent back only on assistant turns, and only where the dialect asks for
    // it.
    if (turn.role == AIRole::assistant && turn.reasoningEcho && !turn.reasoningEcho->isEmpty()
        && dialect.echoReasoningContent)
        message.insert(QStringLiteral("reasoning_content"), *turn.reasoningEcho);
    return message;
}

// Optional fields are left out entirely when the caller set no value, so the server's own defaults
// apply. Fields listed as dropped for this connection are left out even when a value was set.
QJsonObject OpenAIChatAdapter::chatBody(const AIRequest &request, const AIConnection &connection)
{
    const AIChatDialect &dialect = connection.dialect;
    const AIObservedAdaptations &observed = connection.observedAdaptations;
    const AIParameters &parameters = request.parameters;
    const JSONMode mode = jsonMode(request.responseFormat, dialect, observed.jsonFallback);
    const auto dropped = [&](const QString &field) { return observed.droppedOptionalFields.contains(field); };

    QJsonObject body;
    body.insert(QStringLiteral("model"), request.model);

    QString system = request.system;
    // For dialects that want the word "json" in the prompt when object mode is on. The test
    // ignores case, so a prompt that already says "JSON" is left unchanged.
    if (mode.kind == JSONMode::Case::object && dialect.jsonModeNeedsWordJSON
        && !system.toLower().contains(QLatin1String("json")))
        system += QStringLiteral("\n\nReturn the result as a json object.");
    // Here the prompt is the sole carrier of the format, since this mode writes no response_format
    // field below.
    if (mode.kind == JSONMode::Case::prompt)
        system += QStringLiteral("\n\nReturn only a JSON object (json) that matches this schema, with no other text:\n")
            + mode.schema;
    QJsonArray messages;
    // Tested after the additions above, so prompt mode produces a system message even when the
    // caller gave none. It comes first, ahead of the turns.
    if (!system.isEmpty())
        messages.append(
            QJsonObject {{QStringLiteral("role"), QStringLiteral("system")}, {QStringLiteral("content"), system}});
    for (const AITurn &turn : request.turns)
        messages.append(encodeMessage(turn, dialect));
    body.insert(QStringLiteral("messages"), messages);

    body.insert(QStringLiteral("stream"), parameters.streaming);
    // Asked for only when streaming, and withheld once the connection is marked as not taking
    // stream options.
    if (parameters.streaming && dialect.includeUsageOption && !observed.noStreamOptions)
        body.insert(QStringLiteral("stream_options"), QJsonObject {{QStringLiteral("include_usage"), true}});
    // The dialect names the limit field and an observed rename overrides it: with "max_tokens"
    // mapped to "max_completion_tokens", the second name is written. Without an entry the
    // dialect's name stands.
    body.insert(
        observed.renamedFields.value(dialect.maxTokensField, dialect.maxTokensField), parameters.maxOutputTokens);
    if (parameters.temperature && !dropped(QStringLiteral("temperature")))
        body.insert(QStringLiteral("temperature"), *parameters.temperature);
    if (parameters.topP && !dropped(QStringLiteral("top_p")))
        body.insert(QStringLiteral("top_p"), *parameters.topP);
    // The field name comes from the dialect, where "none" means that no effort is sent. The
    // dropped check uses that same name.
    if (parameters.reasoningEffort && dialect.reasoningEffortField != QLatin1String("none")
        && !dropped(dialect.reasoningEffortField))
        body.insert(dialect.reasoningEffortField, *parameters.reasoningEffort);
    // Tests whether a choice was made, not its value: an explicit false still goes out, as
    // "disabled" or false, while an unset value sends nothing.
    if (parameters.thinkingEnabled) {
        if (dialect.thinkingToggle == QLatin1String("thinkingTypeObject") && !dropped(QStringLiteral("thinking")))
            body.insert(QStringLiteral("thinking"),
                QJsonObject {{QStringLiteral("type"),
                    *parameters.thinkingEnabled ? QStringLiteral("enabled") : QStringLiteral("disabled")}});
        else if (dialect.thinkingToggle == QLatin1String("enableThinkingFlag")
            && !dropped(QStringLiteral("enable_thinking")))
            body.insert(QStringLiteral("enable_thinking"), *parameters.thinkingEnabled);
    }
    // The schema is held as text and has to be parsed, so that it is embedded as a JSON object and
    // not as a quoted string.
    if (mode.kind == JSONMode::Case::schema)
        body.insert(QStringLiteral("response_format"),
            QJsonObject {{QStringLiteral("type"), QStringLiteral("json_schema")},
                {QStringLiteral("json_schema"),
                    QJsonObject {{QStringLiteral("name"), mode.name},
                        {QStringLiteral("schema"), Support::parseJSONObject(mode.schema)},
                        {QStringLiteral("strict"), true}}}});
    else if (mode.kind == JSONMode::Case::object)
        body.insert(
            QStringLiteral("response_format"), QJsonObject {{QStringLiteral("type"), QStringLiteral("json_object")}});
    return body;
}

// The streaming flag goes to the transport helper as well as into the body, and both read the same
// parameter, so they cannot disagree.
core::Result<core::HttpRequest, AIError> OpenAIChatAdapter::makeRequest(
    const AIRequest &request, const ResolvedConnection &resolved) const
{
    return Support::jsonPost(endpointURL(resolved.connection), chatBody(request, resolved.connection),
        request.parameters.streaming, resolved);
}

std::optional<core::HttpRequest> OpenAIChatAdapter::makeModelsRequest(const ResolvedConnection &resolved) const
{
    const AIConnection &connection = resolved.connection;
    // No model list request is made for the deployment form, where the address already fixes the
    // deployment; callers must handle the empty result.
    if (connection.azure && !connection.azure->useV1Path)
        return std::nullopt;
    return Support::modelsGet(Support::endpointURL(connection.baseURL, QStringLiteral("/models")), resolved);
}

core::Result<QList<DiscoveredModel>, AIError> OpenAIChatAdapter::parseModels(QByteArrayView body) const
{
    return parseModelList(body);
}

std::unique_ptr<AIStreamDecoding> OpenAIChatAdapter::makeStreamDecoder(
    const AIRequest &request, const ResolvedConnection &resolved) const
{
    // The decoder receives the connection's secrets along with the dialect, provider name and
    // requested model, so it must be created for the same connection that sent the request.
    return std::make_unique<ChatStreamDecoder>(
        resolved.connection.dialect, resolved.providerName, request.model, Support::connectionSecrets(resolved));
}

core::Result<QList<AIStreamEvent>, AIError> OpenAIChatAdapter::parseResponse(QByteArrayView body) const
{
    return parseChatResponse(body);
}

} // namespace ai
