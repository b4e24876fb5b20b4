// Streaming an answer into its message: the task that reads the client's events and what each
// event changes. Every event changes the message in place; nothing per event copies or compares
// the conversation, so a long answer costs the same per delta as a short one.

#include "AIConversationStore.h"
#include "ai/foundation/AIConnectionStore.h"
#include "core/DetachedTasks.h"
#include "core/Graphemes.h"
#include "core/Publish.h"

#include <cmath>
#include <type_traits>
#include <variant>

namespace ai::conversations {

// Named inside the anonymous namespace: unity builds join this library's files into one unit.
namespace {
namespace streaming {

// Merges a usage report into what the message has: present figures replace, absent ones keep,
// and the source and request count stay as the message first had them. A cost that is not a
// finite number is dropped here, before it could make every later save fail.
AIUsage mergedUsage(const std::optional<AIUsage> &current, const AIUsage &reported)
{
    AIUsage merged;
    if (current) {
        merged = *current;
    } else {
        merged.source = AIUsage::Source::reported;
        merged.requestCount = 1;
    }
    for (auto field :
        {&AIUsage::inputTokens, &AIUsage::outputTokens, &AIUsage::reasoningTokens, &AIUsage::cachedInputTokens}) {
        if (reported.*field)
            merged.*field = reported.*field;
    }
    if (reported.costUSD && std::isfinite(*reported.costUSD))
        merged.costUSD = reported.costUSD;
    return merged;
}

bool isRegionalIndicatorAt(const QString &text, qsizetype low)
{
    // U+1F1E6 to U+1F1FF: D83C followed by DDE6 to DDFF.
    return low >= 1 && text[low - 1].unicode() == 0xD83C && text[low].unicode() >= 0xDDE6
        && text[low].unicode() <= 0xDDFF;
}

// The length of a tail window of `text` of about `window` units. Flags pair regional indicators
// counted from the start of their run, the one rule of character breaks that is not local: a
// window starting inside such a run starts at the run's beginning instead, looking back at most
// a bounded distance so that a pathological run cannot make every event walk the whole text.
qsizetype widenedOverRegionalIndicators(const QString &text, qsizetype window)
{
    constexpr qsizetype furthestLookBack = 4096;
    qsizetype start = std::max<qsizetype>(0, text.size() - window);
    const qsizetype limit = std::max<qsizetype>(0, start - furthestLookBack);
    if (start > 0 && text[start].isLowSurrogate())
        --start;
    while (start - 2 >= limit && isRegionalIndicatorAt(text, start - 1))
        start -= 2;
    return text.size() - start;
}

} // namespace streaming
} // namespace

void AIConversationStore::setNativeMarkers(const QUuid &messageID, QStringList markers)
{
    m_nativeMarkers.insert(messageID, std::move(markers));
}

void AIConversationStore::setInFlight(std::optional<QUuid> messageID)
{
    core::publish(this, &AIConversationStore::inFlightMessageIDChanged, m_inFlightMessageID, std::move(messageID));
}

void AIConversationStore::startStream(
    AIRequest request, AIConnection connection, QUuid messageID, bool expectsFlashcards)
{
    setInFlight(messageID);
    m_reasoningText.insert(messageID, QString());
    m_nativeCitations.insert(messageID, {});
    const QString accountKey = m_connections ? m_connections->accountKey() : QString();
    AIEventStream stream = m_client.stream(request, connection, accountKey);
    // The answer's own token: the client cancels the run's token itself when the run ends, so only
    // this one tells a stop from a finish. Stopping it stops the run.
    const core::CancelToken stop;
    stop.onCancel(this, [run = stream.cancelToken()] { run.cancel(); });
    // Recorded before the task starts: a stream that fails at once ends inside startDetached.
    m_streamTask = stop;
    m_streamRequest = request;
    m_streamExpectsFlashcards = expectsFlashcards;
    core::startDetached(readStream(QPointer<AIConversationStore>(this), std::move(stream), stop, messageID,
        std::move(connection), std::move(request), expectsFlashcards));
}

QCoro::Task<void> AIConversationStore::readStream(QPointer<AIConversationStore> store, AIEventStream stream,
    core::CancelToken stop, QUuid messageID, AIConnection connection, AIRequest request, bool expectsFlashcards)
{
    std::optional<AIError> error;
    for (;;) {
        auto next = co_await stream.next();
        if (!store)
            co_return;
        // A stop ends reading at once, also with events still buffered.
        if (stop.isCancelled())
            break;
        if (!next.ok()) {
            error = next.error();
            break;
        }
        if (!next->has_value())
            break;
        store->applyStreamEvent(**next, messageID, connection);
    }
    // The client reports its reader's cancellation as a plain end: whatever way the stream ended
    // after the answer's token was cancelled, that was a stop, not a finished answer.
    if (stop.isCancelled())
        error = AIError::cancelled();
    store->endStream(messageID, error, request, expectsFlashcards);
}

AIMessage *AIConversationStore::openMessage(const QUuid &messageID)
{
    if (!m_current)
        return nullptr;
    // The answer is nearly always the last message; search from the end. Iterating the list
    // mutably detaches it only when a copy of the conversation is held elsewhere.
    QList<AIMessage> &messages = m_current->messages;
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        if (messages[i].id == messageID)
            return &messages[i];
    }
    return nullptr;
}

void AIConversationStore::updateMessage(const QUuid &messageID, const std::function<void(AIMessage &)> &change)
{
    AIMessage *message = openMessage(messageID);
    if (!message)
        return;
    change(*message);
    m_current->updatedAt = m_now();
    Q_EMIT messageChanged(messageID);
    Q_EMIT currentConversationChanged();
}

void AIConversationStore::applyStreamEvent(
    const AIStreamEvent &event, const QUuid &messageID, const AIConnection &connection)
{
    if (m_inFlightMessageID != messageID)
        return;
    std::visit(
        [&](const auto &value) {
            using Event = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Event, AIStreamEvent::Started>) {
                updateMessage(messageID, [&value](AIMessage &message) {
                    message.state = AIMessageState::Streaming;
                    if (value.serverModel)
                        message.serverModel = value.serverModel;
                });
            } else if constexpr (std::is_same_v<Event, AIStreamEvent::TextDelta>) {
                updateMessage(messageID, [&value](AIMessage &message) {
                    message.state = AIMessageState::Streaming;
                    message.text.append(value.text);
                });
            } else if constexpr (std::is_same_v<Event, AIStreamEvent::ReasoningDelta>) {
                QString &whole = m_reasoningText[messageID];
                whole.append(value.text);
                QString preview = graphemeSuffix(whole, reasoningPreviewLength);
                QString &shown = m_reasoningPreview[messageID];
                if (shown != preview) {
                    shown = std::move(preview);
                    Q_EMIT reasoningPreviewChanged();
                }
                updateMessage(messageID, [](AIMessage &message) {
                    if (message.state == AIMessageState::Sending)
                        message.state = AIMessageState::Streaming;
                });
            } else if constexpr (std::is_same_v<Event, AIStreamEvent::Citation>) {
                m_nativeCitations[messageID].append(value.citation);
            } else if constexpr (std::is_same_v<Event, AIStreamEvent::ReplayItem>) {
                updateMessage(messageID, [&value](AIMessage &message) {
                    if (message.replayItems)
                        message.replayItems->append(value.item);
                    else
                        message.replayItems = QList<QByteArray> {value.item};
                });
            } else if constexpr (std::is_same_v<Event, AIStreamEvent::Usage>) {
                updateMessage(messageID, [&value](AIMessage &message) {
                    message.usage = streaming::mergedUsage(message.usage, value.usage);
                });
            } else if constexpr (std::is_same_v<Event, AIStreamEvent::Finished>) {
                updateMessage(messageID, [&value](AIMessage &message) { applyFinishReason(message, value.reason); });
            } else if constexpr (std::is_same_v<Event, AIStreamEvent::Adaptation>) {
                if (m_connections)
                    m_connections->recordObservedAdaptations(connection.id, value.adaptations);
                updateMessage(messageID, [&value](AIMessage &message) { message.adaptationNotes.append(value.note); });
            }
        },
        event.value);
    flushWhileStreaming();
}

void AIConversationStore::applyFinishReason(AIMessage &message, const AIFinishReason &reason)
{
    switch (reason.kind) {
    case AIFinishReason::Case::stop:
    case AIFinishReason::Case::other:
        message.state = AIMessageState::Complete;
        return;
    case AIFinishReason::Case::length:
        message.state = AIMessageState::Truncated;
        return;
    case AIFinishReason::Case::refusal:
        message.state = AIMessageState::Blocked;
        return;
    case AIFinishReason::Case::contentFilter: {
        message.state = AIMessageState::Blocked;
        QString text = AIError::contentBlocked(message.connectionName.value_or(QString()), reason.reason).message();
        if (text.isEmpty())
            text = QStringLiteral("contentBlocked");
        message.error = AIErrorSummary {QStringLiteral("contentBlocked"), text, reason.reason};
        return;
    }
    }
}

void AIConversationStore::flushWhileStreaming()
{
    if (!m_current)
        return;
    const QDateTime now = m_now();
    if (m_lastFlush && m_lastFlush->msecsTo(now) <= 2000)
        return;
    m_lastFlush = now;
    saveConversation(*m_current);
}

QString AIConversationStore::graphemeSuffix(const QString &text, qsizetype count)
{
    if (text.size() <= count)
        return text;
    // A window from the end wide enough for `count` clusters and one more: the first cluster of a
    // window may be cut, so it is never kept. Doubles until it holds them or the whole text.
    for (qsizetype window = count + count / 4 + 16;; window *= 2) {
        const QStringView tail = QStringView(text).right(streaming::widenedOverRegionalIndicators(text, window));
        const std::vector<qsizetype> bounds = core::graphemeBoundaries(tail);
        const qsizetype clusters = qsizetype(bounds.size()) - 1;
        if (clusters > count)
            return tail.mid(bounds[size_t(clusters - count)]).toString();
        if (tail.size() == text.size())
            return text;
    }
}

QString AIConversationStore::graphemeHead(const QString &text, qsizetype count)
{
    if (text.size() <= count)
        return text;
    // As graphemeSuffix, from the start: the last cluster of a window may be cut.
    for (qsizetype window = count + count / 4 + 16;; window *= 2) {
        const QStringView head = QStringView(text).left(std::min(window, text.size()));
        const std::vector<qsizetype> bounds = core::graphemeBoundaries(head);
        const qsizetype clusters = qsizetype(bounds.size()) - 1;
        if (clusters > count)
            return head.left(bounds[size_t(count)]).toString();
        if (head.size() == text.size())
            return text;
    }
}

} // namespace ai::conversations
