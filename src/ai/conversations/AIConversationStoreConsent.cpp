// The consent decision of the conversation store and the recorded changes of destination.

#include "AIConversationStore.h"
#include "ai/foundation/AIConnection.h"

namespace ai::conversations {

namespace {

qint64 messagesSentAlong(const AIConversation &conversation)
{
    qint64 count = 0;
    for (const AIMessage &message : conversation.messages) {
        if (message.role != AIRole::notice)
            ++count;
    }
    return count;
}

// Every stored pack counts, also those of answers retried since: all of them are in the file
// that the new destination's answers will sit beside.
qint64 sourcesSentAlong(const AIConversation &conversation)
{
    qint64 count = 0;
    for (const grounding::SourcePack &pack : conversation.sourcePacks)
        count += pack.chunks.size();
    return count;
}

} // namespace

std::optional<AIConsentNeed> AIConversationStore::consentNeed(const AIConnection &connection) const
{
    if (!connection.consent.covers(connection.host()))
        return AIConsentNeed::destination(connection.id);
    if (!m_current)
        return std::nullopt;
    const AIConversation &conversation = *m_current;
    // A conversation nobody answered yet may go anywhere.
    const std::optional<QUuid> last = conversation.lastConnectionID();
    if (!last || *last == connection.id)
        return std::nullopt;
    // The move was agreed already, though no answer came through the new connection yet.
    if (!conversation.destinations.isEmpty() && conversation.destinations.last().connectionID == connection.id)
        return std::nullopt;
    return AIConsentNeed::destinationChange(
        connection.id, messagesSentAlong(conversation), sourcesSentAlong(conversation));
}

void AIConversationStore::recordDestinationChange(const AIConnection &connection)
{
    if (!m_current)
        return;
    AIConversation conversation = *m_current;
    const QString host = connection.host();
    const qint64 at = conversation.messages.size();
    conversation.destinations.append(DestinationChange {at, connection.id, connection.name, host, true});

    AIMessage notice;
    notice.id = QUuid::createUuid();
    notice.role = AIRole::notice;
    // One pass over both values, so a name holding "%2" stays as it is.
    notice.text = tr("Sent to \u201C%1\u201D (%2) from here.").arg(connection.name, host);
    notice.state = AIMessageState::Complete;
    notice.kind = MessageKind::notice();
    notice.grounding = grounding::GroundingBadge::GeneralKnowledge;
    // The wall clock on purpose: the notice marks when the learner agreed, not a store event.
    notice.createdAt = QDateTime::currentDateTimeUtc();
    conversation.messages.append(notice);

    setCurrent(conversation);
    saveConversation(conversation);
}

} // namespace ai::conversations
