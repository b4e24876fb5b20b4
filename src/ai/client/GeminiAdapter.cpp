/*
 * Builds requests for the Gemini service and reads its answers, through either of two APIs:
 * Interactions or generateContent. The connection's dialect picks one, and makeRequest() and
 * makeStreamDecoder() both ask usesGenerateContent(), so the decoder fits the request that was
 * sent. parseWholeResponse() gets no connection and tells the two apart by the shape of the
 * answer. The body builders turn turns and their parts into each API's own JSON, and the model
 * list is reduced to entries that can be used with generateContent or do not say.
 */
#include "GeminiAdapter.h"

#include "GeminiGenerateDecoder.h"
#include "GeminiInteractionsDecoder.h"
#include "ProviderAdapterSupport.h"
#include "core/JsonWrite.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace ai {

namespace {

using Support = ProviderAdapterSupport;

QString geminiBase64(const QByteArray &data)
{
    // Base64 is plain ASCII, so the Latin-1 conversion loses nothing.
    return QString::fromLatin1(data.toBase64());
}

// Writes one part for the Interactions API, where a "type" key names the kind and the data sits
// beside it. Image and PDF bytes travel inline as Base64.
QJsonObject geminiInteractionsContent(const AIContentPart &part)
{
    if (const auto *text = std::get_if<AIContentPart::Text>(&part.value))
        return {{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text->text}};
    if (const auto *image = std::get_if<AIContentPart::Image>(&part.value))
        return {{QStringLiteral("type"), QStringLiteral("image")}, {QStringLiteral("data"), geminiBase64(image->data)},
            {QStringLiteral("mime_type"), image->mimeType}};
    if (const auto *pdf = std::get_if<AIContentPart::Pdf>(&part.value))
        return {{QStringLiteral("type"), QStringLiteral("document")}, {QStringLiteral("data"), geminiBase64(pdf->data)},
            {QStringLiteral("mime_type"), QStringLiteral("application/pdf")}};
    // What is left must be a source document: std::get throws std::bad_variant_access for another
    // kind, so a new kind of part needs its own branch above, here and in geminiGeneratePart().
    const auto &source = std::get<AIContentPart::SourceDocument>(part.value);
    return {{QStringLiteral("type"), QStringLiteral("text")},
        {QStringLiteral("text"), Support::sourceDocumentBlock(source.marker, source.title, source.text)}};
}

// Writes one part for generateContent, where the key itself shows the kind: "text" for text,
// "inline_data" for bytes. A source document becomes a text block, as in the other API.
QJsonObject geminiGeneratePart(const AIContentPart &part)
{
    if (const auto *text = std::get_if<AIContentPart::Text>(&part.value))
        return {{QStringLiteral("text"), text->text}};
    if (const auto *image = std::get_if<AIContentPart::Image>(&part.value))
        return {{QStringLiteral("inline_data"),
            QJsonObject {
                {QStringLiteral("mime_type"), image->mimeType}, {QStringLiteral("data"), geminiBase64(image->data)}}}};
    if (const auto *pdf = std::get_if<AIContentPart::Pdf>(&part.value))
        return {{QStringLiteral("inline_data"),
            QJsonObject {{QStringLiteral("mime_type"), QStringLiteral("application/pdf")},
                {QStringLiteral("data"), geminiBase64(pdf->data)}}}};
    const auto &source = std::get<AIContentPart::SourceDocument>(part.value);
    return {{QStringLiteral("text"), Support::sourceDocumentBlock(source.marker, source.title, source.text)}};
}

QString geminiModelPath(const QString &model)
{
    // 7 is the length of "models/", so "models/abc" becomes "abc", and a name without the prefix
    // is returned as it is.
    return model.startsWith(QLatin1String("models/")) ? model.mid(7) : model;
}

} // namespace

bool GeminiAdapter::usesGenerateContent(const AIConnection &connection)
{
    // The comparison is exact, so an empty or unknown setting selects the Interactions API.
    return connection.dialect.geminiAPI == QLatin1String("generateContent");
}

// Builds the Interactions body and adjusts it to what the connection has recorded: listed optional
// fields are left out, and a JSON schema can move from its own field into the system text.
QJsonObject GeminiAdapter::interactionsBody(const AIRequest &request, const AIConnection &connection)
{
    const AIObservedAdaptations &observed = connection.observedAdaptations;
    const AIParameters &parameters = request.parameters;
    // The lookup goes by wire name, so the text passed in must equal the key inserted below, or a
    // recorded drop has no effect.
    const auto dropped = [&](const QString &field) { return observed.droppedOptionalFields.contains(field); };

    QJsonObject config;
    config.insert(QStringLiteral("max_output_tokens"), parameters.maxOutputTokens);
    static const QStringList levels {
        QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high"), QStringLiteral("minimal")};
    // An effort outside the list is left out and not sent: "high" goes through, while "max" yields
    // no thinking_level and the rest of the request stands.
    if (parameters.reasoningEffort && levels.contains(*parameters.reasoningEffort)
        && !dropped(QStringLiteral("thinking_level")))
        config.insert(QStringLiteral("thinking_level"), *parameters.reasoningEffort);
    if (parameters.temperature && !dropped(QStringLiteral("temperature")))
        config.insert(QStringLiteral("temperature"), *parameters.temperature);
    if (parameters.topP && !dropped(QStringLiteral("top_p")))
        config.insert(QStringLiteral("top_p"), *parameters.topP);

    QJsonObject body;
    body.insert(QStringLiteral("model"), request.model);
    body.insert(QStringLiteral("stream"), parameters.streaming);
    body.insert(QStringLiteral("store"), parameters.storeResponses);
    body.insert(QStringLiteral("generation_config"), config);

    // A copy, since the request is const and the schema fallback may append to it.
    QString system = request.system;
    const AIResponseFormat &format = request.responseFormat;
    if (format.kind == AIResponseFormat::Case::jsonObject) {
        body.insert(QStringLiteral("response_format"),
            QJsonObject {{QStringLiteral("type"), QStringLiteral("text")},
                {QStringLiteral("mime_type"), QStringLiteral("application/json")}});
    } else if (format.kind == AIResponseFormat::Case::jsonSchema) {
        // With this fallback the schema goes into the prompt and no response_format is sent, so
        // the JSON shape rests on the instruction alone.
        if (observed.jsonFallback == QStringLiteral("prompt")) {
            system += QStringLiteral("\n\nReturn only a JSON object that matches this schema, with no other text:\n")
                + format.schema;
        } else {
            body.insert(QStringLiteral("response_format"),
                QJsonObject {{QStringLiteral("type"), QStringLiteral("text")},
                    {QStringLiteral("mime_type"), QStringLiteral("application/json")},
                    {QStringLiteral("schema"), Support::parseJSONObject(format.schema)}});
        }
    }
    // Must come after the format step, which may have extended the text. Even a request without a
    // system prompt gets this field when the fallback applies.
    if (!system.isEmpty())
        body.insert(QStringLiteral("system_instruction"), system);

    QJsonArray input;
    // Turns keep their order. A role other than assistant is written as "user_input".
    for (const AITurn &turn : request.turns) {
        QJsonArray content;
        for (const AIContentPart &part : turn.parts)
            content.append(geminiInteractionsContent(part));
        input.append(QJsonObject {
            {QStringLiteral("type"),
                turn.role == AIRole::assistant ? QStringLiteral("model_output") : QStringLiteral("user_input")},
            {QStringLiteral("content"), content}});
    }
    body.insert(QStringLiteral("input"), input);
    return body;
}

// Builds the generateContent body, with camel-case keys. It receives no connection, so recorded
// adaptations play no part, and a reasoning effort is passed on as given. The model and the
// streaming choice are missing here because generateContentURL() puts them in the address.
QJsonObject GeminiAdapter::generateContentBody(const AIRequest &request)
{
    const AIParameters &parameters = request.parameters;
    QJsonObject config;
    config.insert(QStringLiteral("maxOutputTokens"), parameters.maxOutputTokens);
    if (parameters.reasoningEffort)
        config.insert(QStringLiteral("thinkingConfig"),
            QJsonObject {{QStringLiteral("thinkingLevel"), *parameters.reasoningEffort}});
    if (parameters.temperature)
        config.insert(QStringLiteral("temperature"), *parameters.temperature);
    if (parameters.topP)
        config.insert(QStringLiteral("topP"), *parameters.topP);
    // Both JSON formats set the MIME type; a schema is added on top of it below, so a plain JSON
    // object request has the type alone.
    if (request.responseFormat.kind != AIResponseFormat::Case::text)
        config.insert(QStringLiteral("responseMimeType"), QStringLiteral("application/json"));
    if (request.responseFormat.kind == AIResponseFormat::Case::jsonSchema)
        config.insert(QStringLiteral("responseJsonSchema"), Support::parseJSONObject(request.responseFormat.schema));

    QJsonObject body;
    body.insert(QStringLiteral("generationConfig"), config);
    // The system text is wrapped as a list of parts like a turn's content, but it stands outside
    // "contents" and has no role.
    if (!request.system.isEmpty())
        body.insert(QStringLiteral("systemInstruction"),
            QJsonObject {
                {QStringLiteral("parts"), QJsonArray {QJsonObject {{QStringLiteral("text"), request.system}}}}});
    QJsonArray contents;
    for (const AITurn &turn : request.turns) {
        QJsonArray parts;
        for (const AIContentPart &part : turn.parts)
            parts.append(geminiGeneratePart(part));
        // The assistant's role is called "model" in this API; other roles are sent as "user".
        contents.append(QJsonObject {
            {QStringLiteral("role"), turn.role == AIRole::assistant ? QStringLiteral("model") : QStringLiteral("user")},
            {QStringLiteral("parts"), parts}});
    }
    body.insert(QStringLiteral("contents"), contents);
    return body;
}

// Builds the address for one model. Streaming with "models/abc" gives a path ending in
// "/models/abc" plus ":streamGenerateContent?alt=sse", where alt=sse asks for server-sent events.
// An ID that cannot be used comes back as an invalid endpoint error.
core::Result<QUrl, AIError> GeminiAdapter::generateContentURL(const QUrl &baseURL, const QString &model, bool streaming)
{
    const auto unusable = [] {
        return core::fail(AIError::invalidEndpoint(
            QCoreApplication::translate("GeminiAdapter", "The model ID cannot be used in a URL.")));
    };
    // The id becomes exactly one path segment: every character outside the unreserved set is
    // percent-encoded, so "/", "?", "#" or ":" cannot reach another endpoint, and the dot
    // segments that a URL would resolve away are refused.
    const QString path = geminiModelPath(model);
    if (path.isEmpty() || path == QLatin1String(".") || path == QLatin1String(".."))
        return unusable();
    // White space and control characters could be percent-encoded too, but they are refused, so an
    // ID with a stray line break fails here and not at the provider.
    for (const QChar c : path) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return unusable();
    }
    // The parts are joined as encoded text, with the method suffix added after the encoding so
    // that its ":" and "?" keep their meaning. An ID "a/b" becomes "a%2Fb" and remains one
    // segment.
    const QString text = Support::endpointURL(baseURL, QStringLiteral("/models/")).toString(QUrl::FullyEncoded)
        + QString::fromLatin1(QUrl::toPercentEncoding(path))
        + (streaming ? QStringLiteral(":streamGenerateContent?alt=sse") : QStringLiteral(":generateContent"));
    const QUrl url(text, QUrl::StrictMode);
    // QUrl accepts a relative reference as valid, so a base address without a scheme has to be
    // caught separately.
    if (!url.isValid() || url.scheme().isEmpty())
        return unusable();
    return url;
}

core::Result<core::HttpRequest, AIError> GeminiAdapter::makeRequest(
    const AIRequest &request, const ResolvedConnection &resolved) const
{
    // This API names the model in the address, so an unusable ID ends the call before a body is
    // built. The Interactions API has one fixed address and takes the model in its body.
    if (usesGenerateContent(resolved.connection)) {
        CORE_TRY_ASSIGN(
            auto url, generateContentURL(resolved.connection.baseURL, request.model, request.parameters.streaming));
        return Support::jsonPost(url, generateContentBody(request), request.parameters.streaming, resolved);
    }
    return Support::jsonPost(Support::endpointURL(resolved.connection.baseURL, QStringLiteral("/interactions")),
        interactionsBody(request, resolved.connection), request.parameters.streaming, resolved);
}

std::optional<core::HttpRequest> GeminiAdapter::makeModelsRequest(const ResolvedConnection &resolved) const
{
    // Asks for up to 200 models in one page; the model list has the same address for both APIs.
    return Support::modelsGet(
        Support::endpointURL(resolved.connection.baseURL, QStringLiteral("/models?pageSize=200")), resolved);
}

core::Result<QList<DiscoveredModel>, AIError> GeminiAdapter::parseModels(QByteArrayView body) const
{
    return parseModelList(body);
}

std::unique_ptr<AIStreamDecoding> GeminiAdapter::makeStreamDecoder(
    const AIRequest &request, const ResolvedConnection &resolved) const
{
    // Must make the same choice as makeRequest(), since the two APIs stream differently shaped
    // events. The secrets are handed over with the provider name and model.
    if (usesGenerateContent(resolved.connection))
        return std::make_unique<GeminiGenerateDecoder>(
            resolved.providerName, request.model, Support::connectionSecrets(resolved));
    return std::make_unique<GeminiInteractionsDecoder>(
        resolved.providerName, request.model, Support::connectionSecrets(resolved));
}

core::Result<QList<AIStreamEvent>, AIError> GeminiAdapter::parseResponse(QByteArrayView body) const
{
    return parseWholeResponse(body);
}

// Maps the token totals of an Interactions answer. The counts are marked as reported by the
// provider, and one answer stands for one request.
AIUsage GeminiAdapter::interactionsUsage(const QJsonObject &usage)
{
    AIUsage result;
    result.inputTokens = Support::jsonInt(usage, QStringLiteral("total_input_tokens"));
    result.outputTokens = Support::jsonInt(usage, QStringLiteral("total_output_tokens"));
    result.reasoningTokens = Support::jsonInt(usage, QStringLiteral("total_thought_tokens"));
    result.cachedInputTokens = Support::jsonInt(usage, QStringLiteral("total_cached_tokens"));
    result.source = AIUsage::Source::reported;
    result.requestCount = 1;
    return result;
}

// Maps the status text to a finish reason. A missing status counts as a normal stop, "max_tokens"
// or "incomplete" as a length limit, and a status such as "failed" is kept word for word as
// another reason.
AIFinishReason GeminiAdapter::interactionsFinishReason(const std::optional<QString> &status)
{
    if (!status || *status == QLatin1String("completed"))
        return AIFinishReason::stop();
    if (status->contains(QLatin1String("max")) || status->contains(QLatin1String("incomplete")))
        return AIFinishReason::length();
    return AIFinishReason::other(*status);
}

// Reads one entry of the model list; nullopt means that the entry is left out.
std::optional<DiscoveredModel> GeminiAdapter::parseModelEntry(const QJsonObject &entry)
{
    const auto name = Support::jsonString(entry, QStringLiteral("name"));
    if (!name)
        return std::nullopt;
    const QJsonValue methods = entry.value(QLatin1String("supportedGenerationMethods"));
    // An entry is dropped just when it clearly lacks the method: ["embedContent"] is left out,
    // while a missing list, an empty one or one with a value that is not text keeps the model.
    if (methods.isArray() && !methods.toArray().isEmpty()) {
        const QJsonArray list = methods.toArray();
        const bool allTexts = std::all_of(list.begin(), list.end(), [](const QJsonValue &v) { return v.isString(); });
        if (allTexts && !list.contains(QJsonValue(QStringLiteral("generateContent"))))
            return std::nullopt;
    }
    DiscoveredModel model;
    // Stored without the "models/" prefix, the form that generateContentURL() also reduces an ID
    // to.
    model.id = geminiModelPath(*name);
    model.displayName = Support::jsonString(entry, QStringLiteral("displayName"));
    model.contextWindow = Support::jsonInt(entry, QStringLiteral("inputTokenLimit"));
    model.maxOutputTokens = Support::jsonInt(entry, QStringLiteral("outputTokenLimit"));
    return model;
}

core::Result<QList<DiscoveredModel>, AIError> GeminiAdapter::parseModelList(QByteArrayView body)
{
    // The entries stand under "models"; each goes through parseModelEntry(), and the result is
    // ordered by code point.
    return Support::modelList(body, {QStringLiteral("models")}, &parseModelEntry, Support::ModelOrder::ByCodePoint);
}

// Turns a complete, unstreamed answer into the same kind of events that a stream gives, so callers
// can treat both alike. A body that is not a JSON object is a malformed response.
core::Result<QList<AIStreamEvent>, AIError> GeminiAdapter::parseWholeResponse(QByteArrayView body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body.toByteArray());
    if (!document.isObject())
        return core::fail(AIError::malformedResponse());
    const QJsonObject object = document.object();
    // A "steps" list marks an Interactions answer; without it the body is read as generateContent
    // below.
    if (const auto steps = Support::jsonDictionaryArray(object, QStringLiteral("steps"))) {
        QList<AIStreamEvent> events;
        events.append(AIStreamEvent {AIStreamEvent::Started {
            Support::jsonString(object, QStringLiteral("model")), Support::jsonString(object, QStringLiteral("id"))}});
        for (const QJsonObject &step : *steps) {
            const auto type = Support::jsonString(step, QStringLiteral("type"));
            // The type is optional: a step without one equals neither name and is skipped, like
            // steps of other kinds.
            const bool thought = type == QStringLiteral("thought");
            if (!thought && type != QStringLiteral("model_output"))
                continue;
            // A thought step documents its text under "summary"; "content" is read as well.
            QList<QJsonObject> blocks;
            if (thought)
                blocks = Support::jsonDictionaryArray(step, QStringLiteral("summary")).value_or(QList<QJsonObject>());
            // Appended after the summary, so a thought that has both gives its summary text first.
            blocks += Support::jsonDictionaryArray(step, QStringLiteral("content")).value_or(QList<QJsonObject>());
            for (const QJsonObject &block : blocks) {
                const auto text = Support::jsonString(block, QStringLiteral("text"));
                if (!text)
                    continue;
                if (thought)
                    events.append(AIStreamEvent {AIStreamEvent::ReasoningDelta {*text}});
                else
                    events.append(AIStreamEvent {AIStreamEvent::TextDelta {*text}});
            }
        }
        if (const auto usage = Support::jsonDictionary(object, QStringLiteral("usage")))
            events.append(AIStreamEvent {AIStreamEvent::Usage {interactionsUsage(*usage)}});
        // The finish closes the list, after the usage, and an answer without a status ends as a
        // normal stop.
        events.append(AIStreamEvent {
            AIStreamEvent::Finished {interactionsFinishReason(Support::jsonString(object, QStringLiteral("status")))}});
        return events;
    }
    // A whole generateContent answer is fed to the stream decoder as if it were a single chunk.
    // The provider name is a fixed label, as no connection is at hand here.
    GeminiGenerateDecoder decoder(QStringLiteral("Gemini"), QString());
    CORE_TRY_ASSIGN(auto events, decoder.decode(std::nullopt, QString::fromUtf8(body.data(), body.size())));
    const bool finished = std::any_of(events.begin(), events.end(),
        [](const AIStreamEvent &e) { return std::holds_alternative<AIStreamEvent::Finished>(e.value); });
    // Callers get a finish in either case: the decoder's own is kept, and a normal stop is added
    // when it gave none.
    if (!finished)
        events.append(AIStreamEvent {AIStreamEvent::Finished {AIFinishReason::stop()}});
    return events;
}

} // namespace ai
