/*
 * Turns the events of one streamed Messages answer, fed in the order they arrive, into the app's
 * stream events. decode() chooses by event type and passes content deltas to blockDelta(). Both
 * work on the map of open reasoning blocks, keyed by the provider's block index, so a block's
 * start, deltas and stop must reach the same decoder. Token counts and the stop reason are
 * gathered from message_start and message_delta and leave at message_stop. The text offset is not
 * reset between content blocks, so it runs over the whole answer.
 */
#include "AnthropicStreamDecoder.h"

#include "AnthropicMessagesAdapter.h"
#include "ProviderAdapterSupport.h"
#include "ProviderErrorMapping.h"
#include "core/Graphemes.h"
#include "core/JsonWrite.h"

#include <QJsonDocument>

namespace ai {

using Support = ProviderAdapterSupport;

// Rebuilds the block in its wire shape: a redacted block carries its data, another one its text
// and signature. An empty result means that serialising failed, and decode() then sends no replay
// item.
QByteArray AnthropicStreamDecoder::ThinkingBlock::replayForm() const
{
    QJsonObject object {{QStringLiteral("type"), type}};
    if (type == QLatin1String("redacted_thinking")) {
        object.insert(QStringLiteral("data"), data.value_or(QString()));
    } else {
        object.insert(QStringLiteral("thinking"), thinking);
        object.insert(QStringLiteral("signature"), signature);
    }
    auto serialised = core::json::serialize(object);
    return serialised ? std::move(serialised).value() : QByteArray();
}

AnthropicStreamDecoder::AnthropicStreamDecoder(QString provider, QString model, QStringList secrets)
    : m_provider(std::move(provider)), m_model(std::move(model)), m_secrets(std::move(secrets))
{
    // Source and request count are fixed here, as one decoder reads one answer; the events later
    // change token counts alone.
    m_usage.source = AIUsage::Source::reported;
    m_usage.requestCount = 1;
}

QList<AIStreamEvent> AnthropicStreamDecoder::blockDelta(const QJsonObject &event, qint64 index)
{
    QList<AIStreamEvent> events;
    const auto delta = Support::jsonDictionary(event, QStringLiteral("delta"));
    if (!delta)
        return events;
    const QString type = Support::jsonString(*delta, QStringLiteral("type")).value_or(QString());
    // A delta whose index has no open reasoning block finds end(), so the branches below test the
    // iterator before they append.
    const auto block = m_thinkingBlocks.find(index);
    if (type == QLatin1String("text_delta")) {
        const QString text = Support::jsonString(*delta, QStringLiteral("text")).value_or(QString());
        // Counted before a later citations_delta reads it, so a citation lands just past the text
        // received: after "Hello" and " you" the offset is 9.
        m_textOffset += core::graphemeCount(text);
        events.append(AIStreamEvent {AIStreamEvent::TextDelta {text}});
    } else if (type == QLatin1String("thinking_delta")) {
        const QString thinking = Support::jsonString(*delta, QStringLiteral("thinking")).value_or(QString());
        if (block != m_thinkingBlocks.end())
            block->thinking += thinking;
        if (!thinking.isEmpty())
            events.append(AIStreamEvent {AIStreamEvent::ReasoningDelta {thinking}});
    } else if (type == QLatin1String("signature_delta")) {
        // The signature arrives without an event of its own; it reaches the caller inside the
        // replay item when the block stops.
        if (block != m_thinkingBlocks.end())
            block->signature += Support::jsonString(*delta, QStringLiteral("signature")).value_or(QString());
    } else if (type == QLatin1String("citations_delta")) {
        if (const auto cited = Support::jsonDictionary(*delta, QStringLiteral("citation")))
            events.append(
                AIStreamEvent {AIStreamEvent::Citation {AnthropicMessagesAdapter::citation(*cited, m_textOffset)}});
    }
    return events;
}

core::Result<QList<AIStreamEvent>, AIError> AnthropicStreamDecoder::decode(
    const std::optional<QString> &eventName, const QString &data)
{
    // Data that does not parse to a JSON object gives an empty success, so the stream goes on
    // instead of failing.
    const QJsonDocument document = QJsonDocument::fromJson(data.toUtf8());
    if (!document.isObject())
        return QList<AIStreamEvent>();
    const QJsonObject event = document.object();
    // The type inside the JSON wins; the event name of the stream stands in when the JSON has
    // none.
    const QString type = Support::jsonString(event, QStringLiteral("type")).value_or(eventName.value_or(QString()));
    const qint64 index = Support::jsonInt(event, QStringLiteral("index")).value_or(0);

    QList<AIStreamEvent> events;
    if (type == QLatin1String("message_start")) {
        const QJsonObject message = Support::jsonDictionary(event, QStringLiteral("message")).value_or(QJsonObject());
        if (const auto usage = Support::jsonDictionary(message, QStringLiteral("usage"))) {
            m_usage.inputTokens = Support::jsonInt(*usage, QStringLiteral("input_tokens"));
            m_usage.cachedInputTokens = Support::jsonInt(*usage, QStringLiteral("cache_read_input_tokens"));
            m_usage.outputTokens = Support::jsonInt(*usage, QStringLiteral("output_tokens"));
        }
        events.append(AIStreamEvent {AIStreamEvent::Started {Support::jsonString(message, QStringLiteral("model")),
            Support::jsonString(message, QStringLiteral("id"))}});
    } else if (type == QLatin1String("content_block_start")) {
        const QJsonObject block
            = Support::jsonDictionary(event, QStringLiteral("content_block")).value_or(QJsonObject());
        const QString blockType = Support::jsonString(block, QStringLiteral("type")).value_or(QString());
        // Other block types need no entry, as their deltas are passed on at once. A redacted block
        // brings its data here, at the start.
        if (blockType == QLatin1String("thinking") || blockType == QLatin1String("redacted_thinking"))
            m_thinkingBlocks.insert(index,
                {blockType, Support::jsonString(block, QStringLiteral("thinking")).value_or(QString()),
                    Support::jsonString(block, QStringLiteral("signature")).value_or(QString()),
                    Support::jsonString(block, QStringLiteral("data"))});
    } else if (type == QLatin1String("content_block_delta")) {
        events = blockDelta(event, index);
    } else if (type == QLatin1String("content_block_stop")) {
        const auto block = m_thinkingBlocks.find(index);
        if (block != m_thinkingBlocks.end()) {
            // Built before the erase, which invalidates the iterator and destroys the block.
            const QByteArray replay = block->replayForm();
            m_thinkingBlocks.erase(block);
            if (!replay.isEmpty())
                events.append(AIStreamEvent {AIStreamEvent::ReplayItem {replay}});
        }
    } else if (type == QLatin1String("message_delta")) {
        if (const auto delta = Support::jsonDictionary(event, QStringLiteral("delta"))) {
            if (const auto stop = Support::jsonString(*delta, QStringLiteral("stop_reason")))
                m_stopReason = stop;
        }
        if (const auto usage = Support::jsonDictionary(event, QStringLiteral("usage"))) {
            // The count replaces the one from message_start and is not added to it: 3 there and
            // 120 here end as 120. An absent field keeps the earlier value.
            if (const auto output = Support::jsonInt(*usage, QStringLiteral("output_tokens")))
                m_usage.outputTokens = output;
            if (const auto input = Support::jsonInt(*usage, QStringLiteral("input_tokens")))
                m_usage.inputTokens = input;
        }
    } else if (type == QLatin1String("message_stop")) {
        m_isDone = true;
        // Usage goes out ahead of Finished, so a reader that stops at the finish already has the
        // token counts.
        events.append(AIStreamEvent {AIStreamEvent::Usage {m_usage}});
        events.append(AIStreamEvent {AIStreamEvent::Finished {AnthropicMessagesAdapter::mapStopReason(m_stopReason)}});
    } else if (type == QLatin1String("error")) {
        m_isDone = true;
        const auto error = Support::jsonDictionary(event, QStringLiteral("error"));
        // The classifier gets the details under "error"; when the event has no such object, the
        // whole event takes its place.
        return core::fail(ProviderErrorMapping::classifyStreamError(
            QJsonObject {{QStringLiteral("error"), error.value_or(event)}}, m_provider, m_secrets));
    }
    return events;
}

} // namespace ai
