/*
 * Turns the JSON chunks of one generateContent answer into stream events, one list per call. The
 * caller feeds the chunks in order to decode, and two flags carry over between calls: whether the
 * start was announced and whether the answer has ended. Within one chunk the events follow a fixed
 * order of start, text or reasoning pieces, usage, finish. An "error" object makes the call fail
 * instead, with the details passed through the error classifier.
 */
#include "GeminiGenerateDecoder.h"

#include "ProviderAdapterSupport.h"
#include "ProviderErrorMapping.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace ai {

using Support = ProviderAdapterSupport;

GeminiGenerateDecoder::GeminiGenerateDecoder(QString provider, QString model, QStringList secrets)
    : m_provider(std::move(provider)), m_model(std::move(model)), m_secrets(std::move(secrets))
{ }

// Matching is exact and case-sensitive, and the raw string travels along for filtered and unknown
// reasons: "SAFETY" gives contentFilter("SAFETY"), while "safety" gives other("safety").
AIFinishReason GeminiGenerateDecoder::finishReason(const QString &reason)
{
    if (reason == QLatin1String("STOP"))
        return AIFinishReason::stop();
    if (reason == QLatin1String("MAX_TOKENS"))
        return AIFinishReason::length();
    static const QStringList filtered {QStringLiteral("SAFETY"), QStringLiteral("RECITATION"),
        QStringLiteral("PROHIBITED_CONTENT"), QStringLiteral("BLOCKLIST"), QStringLiteral("SPII")};
    if (filtered.contains(reason))
        return AIFinishReason::contentFilter(reason);
    return AIFinishReason::other(reason);
}

core::Result<QList<AIStreamEvent>, AIError> GeminiGenerateDecoder::decode(
    const std::optional<QString> &, const QString &data)
{
    QList<AIStreamEvent> events;
    const QJsonDocument document = QJsonDocument::fromJson(data.toUtf8());
    // Malformed text gives a null document, so this one test skips both broken JSON and non-object
    // JSON without changing any state.
    if (!document.isObject())
        return events;
    const QJsonObject chunk = document.object();
    // Tested before the start is announced, so an answer whose first chunk is an error yields no
    // Started event.
    if (const auto error = Support::jsonDictionary(chunk, QStringLiteral("error")))
        return core::fail(ProviderErrorMapping::classifyStreamError(
            QJsonObject {{QStringLiteral("error"), *error}}, m_provider, m_secrets));
    if (!m_started) {
        m_started = true;
        events.append(AIStreamEvent {AIStreamEvent::Started {Support::jsonString(chunk, QStringLiteral("modelVersion")),
            Support::jsonString(chunk, QStringLiteral("responseId"))}});
    }
    if (const auto feedback = Support::jsonDictionary(chunk, QStringLiteral("promptFeedback"))) {
        // Returning at once keeps a second Finished from following out of the same chunk.
        if (const auto blocked = Support::jsonString(*feedback, QStringLiteral("blockReason"))) {
            m_isDone = true;
            events.append(AIStreamEvent {AIStreamEvent::Finished {AIFinishReason::contentFilter(*blocked)}});
            return events;
        }
    }
    // One candidate is read per chunk: the first entry that is an object. For [null, {...}] that
    // is the second entry.
    std::optional<QJsonObject> firstCandidate;
    for (const QJsonValue &value : chunk.value(QLatin1String("candidates")).toArray()) {
        if (value.isObject()) {
            firstCandidate = value.toObject();
            break;
        }
    }
    if (!firstCandidate)
        return events;
    const QJsonObject &candidate = *firstCandidate;
    // A candidate without content becomes an empty object with no parts, so the loop does nothing
    // and usage and finish are still read.
    const QJsonObject content = Support::jsonDictionary(candidate, QStringLiteral("content")).value_or(QJsonObject());
    const QJsonValue parts = content.value(QLatin1String("parts"));
    for (const QJsonValue &value : parts.toArray()) {
        if (!value.isObject())
            continue;
        const QJsonObject part = value.toObject();
        const auto text = Support::jsonString(part, QStringLiteral("text"));
        if (!text || text->isEmpty())
            continue;
        // With includeThoughts the provider sends the thought summary as parts marked "thought".
        if (part.value(QLatin1String("thought")) == QJsonValue(true))
            events.append(AIStreamEvent {AIStreamEvent::ReasoningDelta {*text}});
        else
            events.append(AIStreamEvent {AIStreamEvent::TextDelta {*text}});
    }
    // A count the provider leaves out stays unset rather than becoming zero.
    if (const auto usage = Support::jsonDictionary(chunk, QStringLiteral("usageMetadata"))) {
        AIUsage result;
        result.inputTokens = Support::jsonInt(*usage, QStringLiteral("promptTokenCount"));
        result.outputTokens = Support::jsonInt(*usage, QStringLiteral("candidatesTokenCount"));
        result.reasoningTokens = Support::jsonInt(*usage, QStringLiteral("thoughtsTokenCount"));
        result.cachedInputTokens = Support::jsonInt(*usage, QStringLiteral("cachedContentTokenCount"));
        result.source = AIUsage::Source::reported;
        result.requestCount = 1;
        events.append(AIStreamEvent {AIStreamEvent::Usage {result}});
    }
    // Appended last, so the text and usage of the closing chunk come ahead of the finish.
    if (const auto reason = Support::jsonString(candidate, QStringLiteral("finishReason"))) {
        m_isDone = true;
        events.append(AIStreamEvent {AIStreamEvent::Finished {finishReason(*reason)}});
    }
    return events;
}

} // namespace ai
