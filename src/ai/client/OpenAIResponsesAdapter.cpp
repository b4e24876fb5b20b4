/*
 * Builds Responses requests and turns whole answers into a list of stream events. On the way out,
 * makeRequest lets responsesBody assemble the JSON, with inputContent encoding the user parts, and
 * jsonPost wraps it into an HTTP request. On the way back, parseWholeResponse walks the output
 * items and calls parseUsage and incompleteReason for the closing events, while streamed answers
 * go to a new ResponsesStreamDecoder. Encrypted reasoning makes a round trip: it leaves
 * parseWholeResponse as ReplayItem events and returns through the replayItems of a later request's
 * turns, which the caller has to fill. The methods keep no state between calls.
 */
#include "OpenAIResponsesAdapter.h"

#include "OpenAIChatAdapter.h"
#include "ProviderAdapterSupport.h"
#include "ResponsesStreamDecoder.h"
#include "core/JsonWrite.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace ai {

namespace {

using Support = ProviderAdapterSupport;

// The leading blank line separates the sentence from the system text before it, and the closing
// newline puts the schema on a line of its own. The string is built once and lives until the
// program ends, so the reference stays valid.
const QString &responsesSchemaSentence()
{
    static const QString sentence
        = QStringLiteral("\n\nReturn only a JSON object that matches this schema, with no other text:\n");
    return sentence;
}

// An empty object means "send no format", and responsesBody then leaves out the text field. For a
// schema request, no fallback sends the schema itself, "json_object" asks just for some JSON
// object, and "prompt" sends nothing here because the schema travels in the instructions.
QJsonObject responsesTextFormat(const AIResponseFormat &requested, const std::optional<QString> &jsonFallback)
{
    // An unset fallback compares unequal to the string, so no separate check is needed.
    const bool promptFallback = jsonFallback == QStringLiteral("prompt");
    const QJsonObject jsonObject {{QStringLiteral("type"), QStringLiteral("json_object")}};
    switch (requested.kind) {
    case AIResponseFormat::Case::text:
        return {};
    case AIResponseFormat::Case::jsonObject:
        return promptFallback ? QJsonObject() : jsonObject;
    case AIResponseFormat::Case::jsonSchema:
        if (promptFallback)
            return {};
        if (jsonFallback == QStringLiteral("json_object"))
            return jsonObject;
        // The schema text is parsed so that it goes out as nested JSON and not as a quoted string.
        // Text that is not valid JSON turns into an empty object.
        return {{QStringLiteral("type"), QStringLiteral("json_schema")}, {QStringLiteral("name"), requested.name},
            {QStringLiteral("schema"), Support::parseJSONObject(requested.schema)}, {QStringLiteral("strict"), true}};
    }
    return {};
}

} // namespace

// Encodes one part of a user turn. Images and PDF files are embedded in the body as base64 data
// URLs, which takes about a third more room than the raw bytes.
QJsonObject OpenAIResponsesAdapter::inputContent(const AIContentPart &part)
{
    if (const auto *text = std::get_if<AIContentPart::Text>(&part.value))
        return {{QStringLiteral("type"), QStringLiteral("input_text")}, {QStringLiteral("text"), text->text}};
    if (const auto *image = std::get_if<AIContentPart::Image>(&part.value)) {
        const QString url = QStringLiteral("data:") + image->mimeType + QStringLiteral(";base64,")
            + QString::fromLatin1(image->data.toBase64());
        return {{QStringLiteral("type"), QStringLiteral("input_image")}, {QStringLiteral("image_url"), url},
            {QStringLiteral("detail"), QStringLiteral("auto")}};
    }
    if (const auto *pdf = std::get_if<AIContentPart::Pdf>(&part.value)) {
        return {{QStringLiteral("type"), QStringLiteral("input_file")},
            {QStringLiteral("filename"), QString(pdf->title + QStringLiteral(".pdf"))},
            {QStringLiteral("file_data"),
                QString(QStringLiteral("data:application/pdf;base64,") + QString::fromLatin1(pdf->data.toBase64()))}};
    }
    // SourceDocument is taken to be the only alternative left. std::get throws for any other, so a
    // new kind of part needs its own branch above this line.
    const auto &source = std::get<AIContentPart::SourceDocument>(part.value);
    return {{QStringLiteral("type"), QStringLiteral("input_text")},
        {QStringLiteral("text"), Support::sourceDocumentBlock(source.marker, source.title, source.text)}};
}

// Combines what the caller asked for with what was observed about the endpoint. The model, stream,
// max_output_tokens and input fields are written in every case; the other fields depend on the
// checks below.
QJsonObject OpenAIResponsesAdapter::responsesBody(const AIRequest &request, const AIConnection &connection)
{
    const AIObservedAdaptations &observed = connection.observedAdaptations;
    const AIParameters &parameters = request.parameters;
    const auto dropped = [&](const QString &field) { return observed.droppedOptionalFields.contains(field); };

    QJsonObject body;
    body.insert(QStringLiteral("model"), request.model);
    body.insert(QStringLiteral("stream"), parameters.streaming);
    body.insert(QStringLiteral("max_output_tokens"), parameters.maxOutputTokens);
    // Left out only if the field is marked as dropped and the endpoint is also stateless.
    // Otherwise it is written even when false, because leaving it out would hand the choice to the
    // service's default, and the Responses API stores answers by default.
    if (!(dropped(QStringLiteral("store")) && connection.endpointIsStateless))
        body.insert(QStringLiteral("store"), parameters.storeResponses);

    QString instructions = request.system;
    // Must stay in step with responsesTextFormat, which sends no format in this same case: without
    // this text the model would never see the schema.
    if (request.responseFormat.kind == AIResponseFormat::Case::jsonSchema
        && observed.jsonFallback == QStringLiteral("prompt"))
        instructions += responsesSchemaSentence() + request.responseFormat.schema;
    if (!instructions.isEmpty())
        body.insert(QStringLiteral("instructions"), instructions);

    QJsonArray input;
    for (const AITurn &turn : request.turns) {
        if (turn.role == AIRole::assistant) {
            // Each item is expected to be one serialised JSON object, the form parseWholeResponse
            // emits. An item that does not parse to an object is skipped and the rest of the turn
            // is still sent.
            for (const QByteArray &item : turn.replayItems) {
                const QJsonDocument document = QJsonDocument::fromJson(item);
                if (document.isObject())
                    input.append(document.object());
            }
            // Assistant text has to be typed output_text, whereas user text is input_text. The
            // turn's parts are joined by plainText into one element.
            input.append(QJsonObject {{QStringLiteral("role"), QStringLiteral("assistant")},
                {QStringLiteral("content"),
                    QJsonArray {QJsonObject {{QStringLiteral("type"), QStringLiteral("output_text")},
                        {QStringLiteral("text"), plainText(turn.parts)}}}}});
        } else {
            // Every role other than assistant is sent as user. Parts keep their order, and a turn
            // without parts gives an empty content array.
            QJsonArray content;
            for (const AIContentPart &part : turn.parts)
                content.append(inputContent(part));
            input.append(
                QJsonObject {{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), content}});
        }
    }
    body.insert(QStringLiteral("input"), input);

    // An unset parameter is not written, which leaves the value to the service.
    if (parameters.temperature && !dropped(QStringLiteral("temperature")))
        body.insert(QStringLiteral("temperature"), *parameters.temperature);
    if (parameters.topP && !dropped(QStringLiteral("top_p")))
        body.insert(QStringLiteral("top_p"), *parameters.topP);
    if (parameters.reasoningEffort && !dropped(QStringLiteral("reasoning"))) {
        body.insert(QStringLiteral("reasoning"),
            QJsonObject {{QStringLiteral("effort"), *parameters.reasoningEffort},
                {QStringLiteral("summary"), QStringLiteral("auto")}});
        // Encrypted reasoning is requested only when the answer will not be stored, since the
        // client must then carry the reasoning itself. The check sits inside the reasoning block,
        // so dropping that field drops this request too.
        if (connection.dialect.requestEncryptedReasoning && !parameters.storeResponses)
            body.insert(QStringLiteral("include"), QJsonArray {QStringLiteral("reasoning.encrypted_content")});
    }
    const QJsonObject format = responsesTextFormat(request.responseFormat, observed.jsonFallback);
    if (!format.isEmpty())
        body.insert(QStringLiteral("text"), QJsonObject {{QStringLiteral("format"), format}});
    return body;
}

// The streaming setting is used twice, for the body's stream field and for the Accept header. Both
// come from the same parameter and so cannot disagree.
core::Result<core::HttpRequest, AIError> OpenAIResponsesAdapter::makeRequest(
    const AIRequest &request, const ResolvedConnection &resolved) const
{
    return Support::jsonPost(Support::endpointURL(resolved.connection.baseURL, QStringLiteral("/responses")),
        responsesBody(request, resolved.connection), request.parameters.streaming, resolved);
}

std::optional<core::HttpRequest> OpenAIResponsesAdapter::makeModelsRequest(const ResolvedConnection &resolved) const
{
    return Support::modelsGet(Support::endpointURL(resolved.connection.baseURL, QStringLiteral("/models")), resolved);
}

core::Result<QList<DiscoveredModel>, AIError> OpenAIResponsesAdapter::parseModels(QByteArrayView body) const
{
    return OpenAIChatAdapter::parseModelList(body);
}

// Besides the names, the decoder receives the connection's secret values as prepared by
// connectionSecrets.
std::unique_ptr<AIStreamDecoding> OpenAIResponsesAdapter::makeStreamDecoder(
    const AIRequest &request, const ResolvedConnection &resolved) const
{
    return std::make_unique<ResponsesStreamDecoder>(
        resolved.providerName, request.model, Support::connectionSecrets(resolved));
}

core::Result<QList<AIStreamEvent>, AIError> OpenAIResponsesAdapter::parseResponse(QByteArrayView body) const
{
    return parseWholeResponse(body);
}

// Counts that are missing stay unset, not 0. The source and a request count of 1 are set even for
// an empty object, so call this only when usage was really reported.
AIUsage OpenAIResponsesAdapter::parseUsage(const QJsonObject &usage)
{
    AIUsage result;
    result.inputTokens = Support::jsonInt(usage, QStringLiteral("input_tokens"));
    result.outputTokens = Support::jsonInt(usage, QStringLiteral("output_tokens"));
    if (const auto details = Support::jsonDictionary(usage, QStringLiteral("output_tokens_details")))
        result.reasoningTokens = Support::jsonInt(*details, QStringLiteral("reasoning_tokens"));
    if (const auto details = Support::jsonDictionary(usage, QStringLiteral("input_tokens_details")))
        result.cachedInputTokens = Support::jsonInt(*details, QStringLiteral("cached_tokens"));
    result.source = AIUsage::Source::reported;
    result.requestCount = 1;
    return result;
}

// A missing status counts as completed. A status other than completed or incomplete is passed on
// as text, so "failed" becomes other("failed"); the details matter only for "incomplete", where
// max_output_tokens becomes length.
AIFinishReason OpenAIResponsesAdapter::incompleteReason(
    const std::optional<QString> &status, const std::optional<QJsonObject> &details)
{
    if (!status || *status == QLatin1String("completed"))
        return AIFinishReason::stop();
    if (*status != QLatin1String("incomplete"))
        return AIFinishReason::other(*status);
    const std::optional<QString> reason
        = details ? Support::jsonString(*details, QStringLiteral("reason")) : std::nullopt;
    if (!reason)
        return AIFinishReason::other(QStringLiteral("incomplete"));
    if (*reason == QLatin1String("max_output_tokens"))
        return AIFinishReason::length();
    if (*reason == QLatin1String("content_filter"))
        return AIFinishReason::contentFilter(*reason);
    return AIFinishReason::other(*reason);
}

// Fails only when the body is not a JSON object. Started comes first and Finished last, with the
// output in its original order and the usage in between.
core::Result<QList<AIStreamEvent>, AIError> OpenAIResponsesAdapter::parseWholeResponse(QByteArrayView body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body.toByteArray());
    if (!document.isObject())
        return core::fail(AIError::malformedResponse());
    const QJsonObject object = document.object();
    QList<AIStreamEvent> events;
    events.append(AIStreamEvent {AIStreamEvent::Started {
        Support::jsonString(object, QStringLiteral("model")), Support::jsonString(object, QStringLiteral("id"))}});
    bool refused = false;
    // A missing output array, or one with an element that is not an object, is read as empty; the
    // answer then has no text but still finishes.
    const QList<QJsonObject> output
        = Support::jsonDictionaryArray(object, QStringLiteral("output")).value_or(QList<QJsonObject>());
    for (const QJsonObject &item : output) {
        const std::optional<QString> type = Support::jsonString(item, QStringLiteral("type"));
        if (type == QStringLiteral("message")) {
            const QList<QJsonObject> content
                = Support::jsonDictionaryArray(item, QStringLiteral("content")).value_or(QList<QJsonObject>());
            for (const QJsonObject &element : content) {
                // The text key is tested before the type, so any element with a string under text
                // is shown, whatever its type says.
                if (const auto text = Support::jsonString(element, QStringLiteral("text"))) {
                    events.append(AIStreamEvent {AIStreamEvent::TextDelta {*text}});
                } else if (Support::jsonString(element, QStringLiteral("type")) == QStringLiteral("refusal")) {
                    // A refusal is the answer, as on the streamed path: its text, finished as a refusal.
                    if (const auto refusal = Support::jsonString(element, QStringLiteral("refusal"))) {
                        // One refusal anywhere in the output is enough: the answer then finishes
                        // as a refusal even if its status is "completed".
                        refused = true;
                        events.append(AIStreamEvent {AIStreamEvent::TextDelta {*refusal}});
                    }
                }
            }
        } else if (type == QStringLiteral("reasoning") && item.contains(QLatin1String("encrypted_content"))) {
            // The whole item is kept, not just the encrypted field, because responsesBody later
            // sends it back as an input item. Reasoning without encrypted content produces no
            // event. If an item cannot be serialised, only that item is lost and the answer
            // stands.
            auto serialised = core::json::serialize(item);
            if (serialised)
                events.append(AIStreamEvent {AIStreamEvent::ReplayItem {std::move(serialised).value()}});
        }
    }
    if (const auto usage = Support::jsonDictionary(object, QStringLiteral("usage")))
        events.append(AIStreamEvent {AIStreamEvent::Usage {parseUsage(*usage)}});
    const AIFinishReason reason = refused ? AIFinishReason::refusal()
                                          : incompleteReason(Support::jsonString(object, QStringLiteral("status")),
                                              Support::jsonDictionary(object, QStringLiteral("incomplete_details")));
    events.append(AIStreamEvent {AIStreamEvent::Finished {reason}});
    return events;
}

} // namespace ai
