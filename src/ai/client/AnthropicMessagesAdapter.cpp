/*
 * Translates between the provider-neutral request and event types and the Anthropic Messages API.
 * On the way out, messagesBody builds the JSON from the turns, the parameters and the adaptations
 * noted on the connection, and makeRequest adds the version header. An answer comes back either
 * through the stream decoder or whole through parseMessageResponse, which gives a list of events
 * from Started to Finished. The header and the choice of body fields both depend on versionInUse,
 * so they must keep using it together.
 */
#include "AnthropicMessagesAdapter.h"

#include "AnthropicStreamDecoder.h"
#include "ProviderAdapterSupport.h"
#include "core/Graphemes.h"
#include "core/JsonWrite.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace ai {

namespace {

using Support = ProviderAdapterSupport;

// A capability may be a plain boolean or an object with a boolean "supported". Any other shape
// gives nullopt, which means unknown and not unsupported: {"supported": false} gives false, a
// missing key gives nullopt.
std::optional<bool> anthropicCapability(const QJsonObject &capabilities, const QString &key)
{
    const QJsonValue value = capabilities.value(key);
    if (value.isBool())
        return value.toBool();
    if (value.isObject() && value.toObject().value(QLatin1String("supported")).isBool())
        return value.toObject().value(QLatin1String("supported")).toBool();
    return std::nullopt;
}

QByteArray anthropicVersionHeader(const AIConnection &connection)
{
    return AnthropicMessagesAdapter::versionInUse(connection).toUtf8();
}

} // namespace

// An absent, empty or blank version falls back to the default, so the header never goes out empty.
QString AnthropicMessagesAdapter::versionInUse(const AIConnection &connection)
{
    const QString version = connection.anthropicVersion.value_or(QString()).trimmed();
    return version.isEmpty() ? defaultVersion() : version;
}

// Only the two document kinds take the citations flag; text and image parts ignore it. The last
// branch uses std::get, which throws for a kind it does not expect, so a new kind of part needs
// its own branch before it.
QJsonObject AnthropicMessagesAdapter::contentBlock(const AIContentPart &part, bool citations)
{
    QJsonObject block;
    if (const auto *text = std::get_if<AIContentPart::Text>(&part.value)) {
        block = {{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text->text}};
    } else if (const auto *image = std::get_if<AIContentPart::Image>(&part.value)) {
        // Base64 is pure ASCII, so the conversion through Latin-1 loses nothing.
        block = {{QStringLiteral("type"), QStringLiteral("image")},
            {QStringLiteral("source"),
                QJsonObject {{QStringLiteral("type"), QStringLiteral("base64")},
                    {QStringLiteral("media_type"), image->mimeType},
                    {QStringLiteral("data"), QString::fromLatin1(image->data.toBase64())}}}};
    } else if (const auto *pdf = std::get_if<AIContentPart::Pdf>(&part.value)) {
        block = {{QStringLiteral("type"), QStringLiteral("document")},
            {QStringLiteral("source"),
                QJsonObject {{QStringLiteral("type"), QStringLiteral("base64")},
                    {QStringLiteral("media_type"), QStringLiteral("application/pdf")},
                    {QStringLiteral("data"), QString::fromLatin1(pdf->data.toBase64())}}},
            {QStringLiteral("title"), pdf->title}};
        if (citations)
            block.insert(QStringLiteral("citations"), QJsonObject {{QStringLiteral("enabled"), true}});
    } else {
        const auto &source = std::get<AIContentPart::SourceDocument>(part.value);
        // The marker is put in the title so that the model sees it with the document: marker "S1"
        // and title "Notes" give "[S1] Notes".
        block = {{QStringLiteral("type"), QStringLiteral("document")},
            {QStringLiteral("source"),
                QJsonObject {{QStringLiteral("type"), QStringLiteral("text")},
                    {QStringLiteral("media_type"), QStringLiteral("text/plain")},
                    {QStringLiteral("data"), source.text}}},
            {QStringLiteral("title"),
                QString(QStringLiteral("[") + source.marker + QStringLiteral("] ") + source.title)}};
        if (citations)
            block.insert(QStringLiteral("citations"), QJsonObject {{QStringLiteral("enabled"), true}});
    }
    return block;
}

QJsonObject AnthropicMessagesAdapter::messagesBody(const AIRequest &request, const AIConnection &connection)
{
    const QSet<QString> &dropped = connection.observedAdaptations.droppedOptionalFields;
    const AIParameters &parameters = request.parameters;
    // This compares text, which matches date order only because the versions are dates written
    // year first with leading zeros.
    const bool olderVersion = versionInUse(connection) < defaultVersion();
    // Citations are asked for only with a plain text answer, as they do not combine with an answer
    // that must be JSON.
    const bool citations = request.wantsNativeCitations && request.responseFormat.kind == AIResponseFormat::Case::text;

    QJsonObject body;
    QJsonObject outputConfig;
    // A copy, because the JSON formats below append their instruction to it.
    QString system = request.system;
    switch (request.responseFormat.kind) {
    case AIResponseFormat::Case::text:
        break;
    case AIResponseFormat::Case::jsonObject:
        system += QStringLiteral("\n\nReturn only a JSON object, with no other text.");
        break;
    case AIResponseFormat::Case::jsonSchema:
        // The schema goes out as a native output format only for presets whose ID starts with
        // "anthropic", and only while the connection has not noted "prompt" as its fallback. Other
        // connections get the schema as text in the system prompt, where it is a request to the
        // model and not enforced.
        if (connection.presetID.startsWith(QLatin1String("anthropic"))
            && connection.observedAdaptations.jsonFallback != QStringLiteral("prompt")) {
            QJsonValue schema = Support::parseJSONObject(request.responseFormat.schema);
            // A schema that does not parse to an object becomes an empty one, which keeps the
            // request well formed but places no constraint on the answer.
            if (!schema.isObject())
                schema = QJsonObject();
            outputConfig.insert(QStringLiteral("format"),
                QJsonObject {
                    {QStringLiteral("type"), QStringLiteral("json_schema")}, {QStringLiteral("schema"), schema}});
        } else {
            system += QStringLiteral("\n\nReturn only a JSON object that matches this schema, with no other text:\n")
                + request.responseFormat.schema;
        }
        break;
    }
    if (parameters.reasoningEffort && !dropped.contains(QStringLiteral("output_config")))
        outputConfig.insert(QStringLiteral("effort"), *parameters.reasoningEffort);

    QJsonArray messages;
    for (const AITurn &turn : request.turns) {
        QJsonArray content;
        if (turn.role == AIRole::assistant) {
            // Blocks kept from an earlier answer, such as thinking, go ahead of the text, where
            // the API expects them. An item that is not a JSON object is skipped without failing
            // the request.
            for (const QByteArray &item : turn.replayItems) {
                const QJsonDocument replay = QJsonDocument::fromJson(item);
                if (replay.isObject())
                    content.append(replay.object());
            }
            content.append(QJsonObject {
                {QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), plainText(turn.parts)}});
        } else {
            for (const AIContentPart &part : turn.parts)
                content.append(contentBlock(part, citations));
        }
        // Any role but assistant is sent as user; the system prompt has its own field and never
        // appears among the messages.
        messages.append(
            QJsonObject {{QStringLiteral("role"),
                             turn.role == AIRole::assistant ? QStringLiteral("assistant") : QStringLiteral("user")},
                {QStringLiteral("content"), content}});
    }

    // Leaves out a field whose name the connection lists as dropped: with "temperature" listed,
    // the call for it below does nothing. New optional fields should go through here so that they
    // can be dropped too.
    const auto put = [&](const QString &key, const QJsonValue &value) {
        if (!dropped.contains(key))
            body.insert(key, value);
    };
    put(QStringLiteral("model"), request.model);
    put(QStringLiteral("max_tokens"), parameters.maxOutputTokens);
    put(QStringLiteral("stream"), parameters.streaming);
    if (!system.isEmpty())
        put(QStringLiteral("system"), system);
    put(QStringLiteral("messages"), messages);
    // Sampling values are sent only under a version older than the default; otherwise they are
    // left out even when the request sets them.
    if (olderVersion && parameters.temperature)
        put(QStringLiteral("temperature"), *parameters.temperature);
    if (olderVersion && parameters.topP)
        put(QStringLiteral("top_p"), *parameters.topP);
    // Three states: unset sends no field and leaves the choice to the provider, false turns
    // thinking off explicitly, and true asks for adaptive thinking or, under an older version, for
    // a fixed budget.
    if (parameters.thinkingEnabled) {
        if (!*parameters.thinkingEnabled) {
            put(QStringLiteral("thinking"), QJsonObject {{QStringLiteral("type"), QStringLiteral("disabled")}});
        } else if (!olderVersion) {
            put(QStringLiteral("thinking"),
                QJsonObject {{QStringLiteral("type"), QStringLiteral("adaptive")},
                    {QStringLiteral("display"), QStringLiteral("summarized")}});
        } else {
            // The budget must stay below max_tokens and at or above the provider's minimum: when
            // the output limit leaves no such budget, thinking stays off rather than be rejected.
            const qint64 maxTokens = parameters.maxOutputTokens;
            // Half the output limit, or the minimum when the limit is below 2048. A limit of 4096
            // gives 2048, which is sent; a limit of 1500 takes the minimum instead of 750, and the
            // check below then decides whether it fits.
            const qint64 budget = maxTokens < 2048 ? minimumThinkingBudget : maxTokens / 2;
            if (budget < maxTokens)
                put(QStringLiteral("thinking"),
                    QJsonObject {{QStringLiteral("type"), QStringLiteral("enabled")},
                        {QStringLiteral("budget_tokens"), budget}});
        }
    }
    // Inserted directly and not through put: a dropped "output_config" withholds only the effort
    // above, while the schema format must still go out.
    if (!outputConfig.isEmpty())
        body.insert(QStringLiteral("output_config"), outputConfig);
    return body;
}

core::Result<core::HttpRequest, AIError> AnthropicMessagesAdapter::makeRequest(
    const AIRequest &request, const ResolvedConnection &resolved) const
{
    auto http = Support::jsonPost(Support::endpointURL(resolved.connection.baseURL, QStringLiteral("/v1/messages")),
        messagesBody(request, resolved.connection), request.parameters.streaming, resolved);
    // The header is set only on a request that was built; a failure from jsonPost is returned as
    // it is.
    if (http)
        Support::setHeader(*http, "anthropic-version", anthropicVersionHeader(resolved.connection));
    return http;
}

std::optional<core::HttpRequest> AnthropicMessagesAdapter::makeModelsRequest(const ResolvedConnection &resolved) const
{
    core::HttpRequest http = Support::modelsGet(
        Support::endpointURL(resolved.connection.baseURL, QStringLiteral("/v1/models?limit=100")), resolved);
    // The API requires the version header on the model list as well as on messages.
    Support::setHeader(http, "anthropic-version", anthropicVersionHeader(resolved.connection));
    return http;
}

core::Result<QList<DiscoveredModel>, AIError> AnthropicMessagesAdapter::parseModels(QByteArrayView body) const
{
    return parseModelList(body);
}

std::unique_ptr<AIStreamDecoding> AnthropicMessagesAdapter::makeStreamDecoder(
    const AIRequest &request, const ResolvedConnection &resolved) const
{
    return std::make_unique<AnthropicStreamDecoder>(
        resolved.providerName, request.model, Support::connectionSecrets(resolved));
}

core::Result<QList<AIStreamEvent>, AIError> AnthropicMessagesAdapter::parseResponse(QByteArrayView body) const
{
    return parseMessageResponse(body);
}

// A missing reason counts as a normal stop, and so does a paused turn. A reason not known here is
// passed on by name, so the caller can still see it.
AIFinishReason AnthropicMessagesAdapter::mapStopReason(const std::optional<QString> &reason)
{
    if (!reason || *reason == QLatin1String("end_turn") || *reason == QLatin1String("stop_sequence")
        || *reason == QLatin1String("pause_turn"))
        return AIFinishReason::stop();
    if (*reason == QLatin1String("max_tokens") || *reason == QLatin1String("model_context_window_exceeded"))
        return AIFinishReason::length();
    if (*reason == QLatin1String("refusal"))
        return AIFinishReason::refusal();
    return AIFinishReason::other(*reason);
}

// The offset comes from the caller because the provider's object says where the source was quoted,
// not where in the answer the quote belongs. Page numbers come only with citations into PDFs.
NativeCitation AnthropicMessagesAdapter::citation(const QJsonObject &object, qint64 answerOffset)
{
    NativeCitation result;
    result.documentIndex = Support::jsonInt(object, QStringLiteral("document_index"));
    result.documentTitle = Support::jsonString(object, QStringLiteral("document_title"));
    result.citedText = Support::jsonString(object, QStringLiteral("cited_text"));
    result.startPage = Support::jsonInt(object, QStringLiteral("start_page_number"));
    result.endPage = Support::jsonInt(object, QStringLiteral("end_page_number"));
    result.answerOffset = answerOffset;
    return result;
}

core::Result<QList<AIStreamEvent>, AIError> AnthropicMessagesAdapter::parseMessageResponse(QByteArrayView body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body.toByteArray());
    // Only a body that is not a JSON object fails; missing fields inside it are tolerated below.
    if (!document.isObject())
        return core::fail(AIError::malformedResponse());
    const QJsonObject object = document.object();
    QList<AIStreamEvent> events;
    events.append(AIStreamEvent {AIStreamEvent::Started {
        Support::jsonString(object, QStringLiteral("model")), Support::jsonString(object, QStringLiteral("id"))}});
    // Counts the graphemes of the text blocks so far; thinking blocks do not move it.
    qint64 offset = 0;
    for (const QJsonObject &block :
        Support::jsonDictionaryArray(object, QStringLiteral("content")).value_or(QList<QJsonObject>())) {
        const QString type = Support::jsonString(block, QStringLiteral("type")).value_or(QString());
        if (type == QLatin1String("text")) {
            const QString text = Support::jsonString(block, QStringLiteral("text")).value_or(QString());
            // Citations point at the end of their block: after "Hello " (6), a citation on "world"
            // (5) gets offset 11. They are appended before the block's own text, so a reader meets
            // an offset beyond the text it has received.
            const qint64 end = offset + core::graphemeCount(text);
            for (const QJsonObject &cited :
                Support::jsonDictionaryArray(block, QStringLiteral("citations")).value_or(QList<QJsonObject>()))
                events.append(AIStreamEvent {AIStreamEvent::Citation {citation(cited, end)}});
            events.append(AIStreamEvent {AIStreamEvent::TextDelta {text}});
            offset = end;
        } else if (type == QLatin1String("thinking") || type == QLatin1String("redacted_thinking")) {
            // A redacted block carries no readable thinking, so it gives only the replay item.
            if (const auto thinking = Support::jsonString(block, QStringLiteral("thinking")))
                events.append(AIStreamEvent {AIStreamEvent::ReasoningDelta {*thinking}});
            // The whole block is kept, not just its text, because the provider checks the
            // signature or encrypted data in it when it is sent back. If it cannot be serialized,
            // the item is left out and the answer still succeeds.
            if (auto item = core::json::serialize(block))
                events.append(AIStreamEvent {AIStreamEvent::ReplayItem {std::move(item).value()}});
        }
    }
    if (const auto usage = Support::jsonDictionary(object, QStringLiteral("usage"))) {
        AIUsage result;
        // The provider's input count excludes tokens read from the cache, so the cached count is
        // not a part of it.
        result.inputTokens = Support::jsonInt(*usage, QStringLiteral("input_tokens"));
        result.outputTokens = Support::jsonInt(*usage, QStringLiteral("output_tokens"));
        result.cachedInputTokens = Support::jsonInt(*usage, QStringLiteral("cache_read_input_tokens"));
        result.source = AIUsage::Source::reported;
        result.requestCount = 1;
        events.append(AIStreamEvent {AIStreamEvent::Usage {result}});
    }
    // Added last for every body that parsed, even one without content or a stop reason, so the
    // list always ends with a finish.
    events.append(AIStreamEvent {
        AIStreamEvent::Finished {mapStopReason(Support::jsonString(object, QStringLiteral("stop_reason")))}});
    return events;
}

std::optional<DiscoveredModel> AnthropicMessagesAdapter::parseModelEntry(const QJsonObject &entry)
{
    const auto id = Support::jsonString(entry, QStringLiteral("id"));
    // The id is the one field an entry must have; without it there is nothing to put in a request.
    if (!id)
        return std::nullopt;
    DiscoveredModel model;
    model.id = *id;
    model.displayName = Support::jsonString(entry, QStringLiteral("display_name"));
    model.contextWindow = Support::jsonInt(entry, QStringLiteral("max_input_tokens"));
    model.maxOutputTokens = Support::jsonInt(entry, QStringLiteral("max_tokens"));
    // Without this object the image and PDF fields keep their initial values, so missing
    // information is not read as a refusal.
    if (const auto capabilities = Support::jsonDictionary(entry, QStringLiteral("capabilities"))) {
        model.acceptsImages = anthropicCapability(*capabilities, QStringLiteral("image_input"));
        model.acceptsPDF = anthropicCapability(*capabilities, QStringLiteral("pdf_input"));
    }
    return model;
}

core::Result<QList<DiscoveredModel>, AIError> AnthropicMessagesAdapter::parseModelList(QByteArrayView body)
{
    // The entries sit under "data" and stay in the order the provider sent them.
    return Support::modelList(body, {QStringLiteral("data")}, &parseModelEntry, Support::ModelOrder::AsSent);
}

} // namespace ai
