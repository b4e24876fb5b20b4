/*
 * Turns one server-sent event at a time into stream events. Each call parses the data, picks a
 * branch by event type and returns the resulting events, or an error when the stream reports a
 * failure. Two flags last across calls: one records that the stream has ended, the other that a
 * refusal was seen, which changes the finish reason later. One decoder therefore serves one
 * answer, with its events passed in the order they arrived.
 */
#include "ResponsesStreamDecoder.h"

#include "OpenAIResponsesAdapter.h"
#include "ProviderAdapterSupport.h"
#include "ProviderErrorMapping.h"
#include "core/JsonWrite.h"

#include <QJsonDocument>

namespace ai {

using Support = ProviderAdapterSupport;

ResponsesStreamDecoder::ResponsesStreamDecoder(QString provider, QString model, QStringList secrets)
    : m_provider(std::move(provider)), m_model(std::move(model)), m_secrets(std::move(secrets))
{ }

core::Result<QList<AIStreamEvent>, AIError> ResponsesStreamDecoder::decode(
    const std::optional<QString> &eventName, const QString &data)
{
    QList<AIStreamEvent> events;
    QStringView trimmed(data);
    while (!trimmed.isEmpty() && (trimmed.front() == u' ' || trimmed.front() == u'\t'))
        trimmed = trimmed.mid(1);
    while (!trimmed.isEmpty() && (trimmed.back() == u' ' || trimmed.back() == u'\t'))
        trimmed.chop(1);
    // The end marker is not JSON, so it is caught before parsing. It ends the stream without
    // adding a finish event. The trimmed view serves this comparison alone.
    if (trimmed == u"[DONE]") {
        m_isDone = true;
        return events;
    }
    const QJsonDocument document = QJsonDocument::fromJson(data.toUtf8());
    // Data that is not a JSON object is skipped with an empty list, not treated as an error.
    if (!document.isObject())
        return events;
    const QJsonObject event = document.object();
    // The type inside the data wins; the name of the event is used when the data has no text type.
    const QString type = Support::jsonString(event, QStringLiteral("type")).value_or(eventName.value_or(QString()));

    // A missing or non-text delta yields no value, and the branches below then add no event.
    const auto delta = [&]() { return Support::jsonString(event, QStringLiteral("delta")); };
    if (type == QLatin1String("response.created")) {
        const auto response = Support::jsonDictionary(event, QStringLiteral("response"));
        // Sent even when the response object is missing, with model and id left empty.
        events.append(AIStreamEvent {
            AIStreamEvent::Started {response ? Support::jsonString(*response, QStringLiteral("model")) : std::nullopt,
                response ? Support::jsonString(*response, QStringLiteral("id")) : std::nullopt}});
    } else if (type == QLatin1String("response.output_text.delta")) {
        if (const auto text = delta())
            events.append(AIStreamEvent {AIStreamEvent::TextDelta {*text}});
    } else if (type == QLatin1String("response.reasoning_summary_text.delta")
        || type == QLatin1String("response.reasoning_text.delta")) {
        if (const auto text = delta())
            events.append(AIStreamEvent {AIStreamEvent::ReasoningDelta {*text}});
    } else if (type == QLatin1String("response.refusal.delta")) {
        if (const auto text = delta()) {
            // Remembered until the closing event, whose own status need not show that the answer
            // was a refusal.
            m_refused = true;
            events.append(AIStreamEvent {AIStreamEvent::TextDelta {*text}});
        }
    } else if (type == QLatin1String("response.output_item.done")) {
        const auto item = Support::jsonDictionary(event, QStringLiteral("item"));
        // Only reasoning items with encrypted content are kept for replay. Other finished items
        // add nothing here, and the answer text has its own delta events.
        if (item && Support::jsonString(*item, QStringLiteral("type")) == QStringLiteral("reasoning")
            && item->contains(QLatin1String("encrypted_content"))) {
            // The whole item is serialised, not just the encrypted part. If that fails the item is
            // dropped and the stream goes on.
            auto serialised = core::json::serialize(*item);
            if (serialised)
                events.append(AIStreamEvent {AIStreamEvent::ReplayItem {std::move(serialised).value()}});
        }
    } else if (type == QLatin1String("response.completed") || type == QLatin1String("response.incomplete")) {
        m_isDone = true;
        const QJsonObject response = Support::jsonDictionary(event, QStringLiteral("response")).value_or(QJsonObject());
        // Usage is added before the finish event, so a reader that stops at the finish has already
        // received it.
        if (const auto usage = Support::jsonDictionary(response, QStringLiteral("usage")))
            events.append(AIStreamEvent {AIStreamEvent::Usage {OpenAIResponsesAdapter::parseUsage(*usage)}});
        // A refusal seen earlier outranks the status: a refusal delta followed by status
        // "completed" still finishes as a refusal.
        const AIFinishReason reason = m_refused
            ? AIFinishReason::refusal()
            : OpenAIResponsesAdapter::incompleteReason(Support::jsonString(response, QStringLiteral("status")),
                Support::jsonDictionary(response, QStringLiteral("incomplete_details")));
        events.append(AIStreamEvent {AIStreamEvent::Finished {reason}});
    } else if (type == QLatin1String("response.failed")) {
        m_isDone = true;
        const QJsonObject response = Support::jsonDictionary(event, QStringLiteral("response")).value_or(QJsonObject());
        const QJsonObject error = Support::jsonDictionary(response, QStringLiteral("error")).value_or(QJsonObject());
        // The classifier expects the error under an "error" key, so it is wrapped again. A missing
        // error becomes an empty object, which ends as the general "stream error".
        return core::fail(ProviderErrorMapping::classifyStreamError(
            QJsonObject {{QStringLiteral("error"), error}}, m_provider, m_secrets));
    } else if (type == QLatin1String("error")) {
        m_isDone = true;
        // The fields may sit in a nested object or directly in the event. For
        // {"type":"error","message":"Overloaded"} the event itself is classified, and its message
        // makes it an unavailable provider.
        const QJsonObject error = Support::jsonDictionary(event, QStringLiteral("error")).value_or(event);
        return core::fail(ProviderErrorMapping::classifyStreamError(
            QJsonObject {{QStringLiteral("error"), error}}, m_provider, m_secrets));
    }
    // Event types without a branch arrive here with an empty list, so unfamiliar events do not
    // break the stream.
    return events;
}

} // namespace ai
