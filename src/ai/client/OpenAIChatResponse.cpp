// The answer side of OpenAIChatAdapter: usage, finish reasons, whole answers and model lists.

#include "OpenAIChatAdapter.h"
#include "ProviderAdapterSupport.h"
#include "ThinkTagSplitter.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace ai {

namespace {

using Support = ProviderAdapterSupport;

// Only a real JSON boolean counts. A missing key, null, a number or the string "true" gives
// nullopt, so parseModelEntry can tell "not stated" from a stated false.
std::optional<bool> chatModelFlag(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isBool())
        return value.toBool();
    return std::nullopt;
}

// nullopt means the key is missing or holds no array; an empty list means an array without
// strings. Elements of other types are skipped, so ["text", 3, "image"] gives "text" and "image".
std::optional<QStringList> chatModelTexts(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return std::nullopt;
    QStringList texts;
    for (const QJsonValue &element : value.toArray()) {
        if (element.isString())
            texts.append(element.toString());
    }
    return texts;
}

// The price is expected as a string holding the price of one token and is scaled to a million:
// "0.000002" becomes 2. A missing key, a value that is not a string, or text that does not parse
// as a number gives nullopt, which keeps an unknown price apart from a price of 0.
std::optional<double> chatModelPrice(const QJsonObject &pricing, const QString &key)
{
    const auto text = Support::jsonString(pricing, key);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double perToken = text->toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return perToken * 1000000.0;
}

} // namespace

// Accepts two spellings for the main counts and two places for the cached count. Counts that are
// missing or unreadable stay unset rather than becoming 0.
AIUsage OpenAIChatAdapter::parseUsage(const QJsonObject &usage)
{
    AIUsage result;
    result.inputTokens = Support::jsonInt(usage, QStringLiteral("prompt_tokens"));
    // Tests whether a value is present, not whether it is non-zero: a reported prompt_tokens of 0
    // is kept and input_tokens is not consulted.
    if (!result.inputTokens)
        result.inputTokens = Support::jsonInt(usage, QStringLiteral("input_tokens"));
    result.outputTokens = Support::jsonInt(usage, QStringLiteral("completion_tokens"));
    if (!result.outputTokens)
        result.outputTokens = Support::jsonInt(usage, QStringLiteral("output_tokens"));
    if (const auto details = Support::jsonDictionary(usage, QStringLiteral("completion_tokens_details")))
        result.reasoningTokens = Support::jsonInt(*details, QStringLiteral("reasoning_tokens"));
    if (const auto details = Support::jsonDictionary(usage, QStringLiteral("prompt_tokens_details")))
        result.cachedInputTokens = Support::jsonInt(*details, QStringLiteral("cached_tokens"));
    // The flat key is only a fallback for when the nested details gave no cached count.
    if (!result.cachedInputTokens)
        result.cachedInputTokens = Support::jsonInt(usage, QStringLiteral("prompt_cache_hit_tokens"));
    const QJsonValue cost = usage.value(QLatin1String("cost"));
    if (cost.isDouble())
        result.costUSD = cost.toDouble();
    // Set even when the object held no known key, so call this only when the answer really carried
    // a usage object, as parseChatResponse does.
    result.source = AIUsage::Source::reported;
    result.requestCount = 1;
    return result;
}

// Matches exact, case-sensitive words. A word not listed here is kept as text: "tool_calls"
// becomes other("tool_calls").
AIFinishReason OpenAIChatAdapter::mapFinishReason(const std::optional<QString> &reason)
{
    // An answer without a finish reason counts as a normal stop, not as an error.
    if (!reason)
        return AIFinishReason::stop();
    if (*reason == QLatin1String("stop") || *reason == QLatin1String("end_turn") || *reason == QLatin1String("eos"))
        return AIFinishReason::stop();
    if (*reason == QLatin1String("length") || *reason == QLatin1String("max_tokens"))
        return AIFinishReason::length();
    if (*reason == QLatin1String("content_filter") || *reason == QLatin1String("sensitive"))
        return AIFinishReason::contentFilter(*reason);
    return AIFinishReason::other(*reason);
}

// Fails only when the body is not a JSON object. The events keep a fixed order: Started,
// reasoning, text, refusal, usage, Finished. An object without choices still yields Started and
// Finished, with stop as the reason.
core::Result<QList<AIStreamEvent>, AIError> OpenAIChatAdapter::parseChatResponse(QByteArrayView body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body.toByteArray());
    if (!document.isObject())
        return core::fail(AIError::malformedResponse());
    const QJsonObject object = document.object();
    QList<AIStreamEvent> events;
    events.append(AIStreamEvent {AIStreamEvent::Started {
        Support::jsonString(object, QStringLiteral("model")), Support::jsonString(object, QStringLiteral("id"))}});
    std::optional<QString> finishReason;
    QString content;
    QString refusal;
    // Only the first choice is read. jsonDictionaryArray is all or nothing, so one element that is
    // not an object makes the whole array count as absent.
    const auto choices = Support::jsonDictionaryArray(object, QStringLiteral("choices"));
    if (choices && !choices->isEmpty()) {
        const QJsonObject &choice = choices->first();
        finishReason = Support::jsonString(choice, QStringLiteral("finish_reason"));
        if (const auto message = Support::jsonDictionary(choice, QStringLiteral("message"))) {
            // reasoning_content wins whenever it is a string. An empty one still blocks the
            // fallback to reasoning, and then no reasoning event is added.
            auto reasoning = Support::jsonString(*message, QStringLiteral("reasoning_content"));
            if (!reasoning)
                reasoning = Support::jsonString(*message, QStringLiteral("reasoning"));
            if (reasoning && !reasoning->isEmpty())
                events.append(AIStreamEvent {AIStreamEvent::ReasoningDelta {*reasoning}});
            // Null or any other value that is not a string is read as empty text, so a message
            // holding only a refusal needs no special case.
            content = Support::jsonString(*message, QStringLiteral("content")).value_or(QString());
            refusal = Support::jsonString(*message, QStringLiteral("refusal")).value_or(QString());
        }
    }
    ThinkTagSplitter splitter;
    // The whole content goes through in one call. takePending must follow split, and both must
    // come before the refusal, usage and finish events so that their text keeps its place in the
    // answer.
    events.append(splitter.split(content));
    events.append(splitter.takePending());
    // A refusal is the answer: shown as its text, finished as a refusal.
    // Events are made in place: g++ 12 takes a moved event for a read of the alternatives it does
    // not hold and warns in Release builds.
    if (!refusal.isEmpty())
        events.emplaceBack().value.emplace<AIStreamEvent::TextDelta>(AIStreamEvent::TextDelta {refusal});
    if (const auto usage = Support::jsonDictionary(object, QStringLiteral("usage")))
        events.append(AIStreamEvent {AIStreamEvent::Usage {parseUsage(*usage)}});
    // A refusal text outranks the stated finish reason: a body with finish_reason "stop" and a
    // refusal finishes as a refusal.
    const AIFinishReason reason = refusal.isEmpty() ? mapFinishReason(finishReason) : AIFinishReason::refusal();
    events.emplaceBack().value.emplace<AIStreamEvent::Finished>(AIStreamEvent::Finished {reason});
    return events;
}

// Returns nullopt only when no identifier is found; modelList then skips the entry. Other details
// that the entry does not state do not make it fail.
std::optional<DiscoveredModel> OpenAIChatAdapter::parseModelEntry(const QJsonObject &entry)
{
    DiscoveredModel model;
    std::optional<QString> id = Support::jsonString(entry, QStringLiteral("id"));
    // Falls back from id to name to model. An entry with just a name therefore uses it both as id
    // and as display name.
    if (!id)
        id = Support::jsonString(entry, QStringLiteral("name"));
    if (!id)
        id = Support::jsonString(entry, QStringLiteral("model"));
    if (!id)
        return std::nullopt;
    model.id = *id;
    model.displayName = Support::jsonString(entry, QStringLiteral("name"));
    if (!model.displayName)
        model.displayName = Support::jsonString(entry, QStringLiteral("display_name"));

    const auto topProvider = Support::jsonDictionary(entry, QStringLiteral("top_provider"));
    // The first key with a readable integer wins. The entry's own size goes before the one in
    // top_provider, which is tried only if all three keys fail.
    for (const char *key : {"context_length", "context_window", "max_context_length"}) {
        model.contextWindow = Support::jsonInt(entry, QLatin1String(key));
        if (model.contextWindow)
            break;
    }
    if (!model.contextWindow && topProvider)
        model.contextWindow = Support::jsonInt(*topProvider, QStringLiteral("context_length"));
    // The order is the reverse of the context window: here top_provider goes first and the entry's
    // own key is the fallback.
    if (topProvider)
        model.maxOutputTokens = Support::jsonInt(*topProvider, QStringLiteral("max_completion_tokens"));
    if (!model.maxOutputTokens)
        model.maxOutputTokens = Support::jsonInt(entry, QStringLiteral("max_output_tokens"));

    const auto architecture = Support::jsonDictionary(entry, QStringLiteral("architecture"));
    const auto architectureInputs
        = architecture ? chatModelTexts(*architecture, QStringLiteral("input_modalities")) : std::nullopt;
    // Image support has four sources, and each later one that is present overwrites the earlier
    // ones. If architecture lists "image" but the entry's own input_modalities is ["text"], the
    // result is false.
    if (architectureInputs)
        model.acceptsImages = architectureInputs->contains(QStringLiteral("image"));
    if (const auto flag = chatModelFlag(entry, QStringLiteral("supports_image_in")))
        model.acceptsImages = flag;
    if (const auto capabilities = Support::jsonDictionary(entry, QStringLiteral("capabilities"))) {
        if (const auto flag = chatModelFlag(*capabilities, QStringLiteral("vision")))
            model.acceptsImages = flag;
    }
    if (const auto inputs = chatModelTexts(entry, QStringLiteral("input_modalities")))
        model.acceptsImages = inputs->contains(QStringLiteral("image"));
    // Only ever set to true here: a list without "file" leaves the field as it was.
    if (architectureInputs && architectureInputs->contains(QStringLiteral("file")))
        model.acceptsPDF = true;

    model.supportsReasoning = chatModelFlag(entry, QStringLiteral("supports_reasoning"));
    if (const auto parameters = chatModelTexts(entry, QStringLiteral("supported_parameters"))) {
        // The parameter list can only raise this to true, even over a stated false; a list without
        // "reasoning" leaves the flag's value alone.
        if (parameters->contains(QStringLiteral("reasoning")))
            model.supportsReasoning = true;
        // Either name is enough. A list with neither gives false, while a missing list leaves the
        // field untouched.
        model.supportsStructuredOutput = parameters->contains(QStringLiteral("structured_outputs"))
            || parameters->contains(QStringLiteral("response_format"));
    }
    if (const auto pricing = Support::jsonDictionary(entry, QStringLiteral("pricing"))) {
        model.inputPricePerMillion = chatModelPrice(*pricing, QStringLiteral("prompt"));
        model.outputPricePerMillion = chatModelPrice(*pricing, QStringLiteral("completion"));
    }
    return model;
}

// Looks under "data" first, then "models". An empty "data" array counts as found, so "models" is
// not tried after it.
core::Result<QList<DiscoveredModel>, AIError> OpenAIChatAdapter::parseModelList(QByteArrayView body)
{
    return Support::modelList(
        body, {QStringLiteral("data"), QStringLiteral("models")}, &parseModelEntry, Support::ModelOrder::ByCodePoint);
}

} // namespace ai
