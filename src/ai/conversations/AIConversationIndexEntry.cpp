/*
 * Makes an index row from a whole conversation and turns rows into JSON and back. Reading ends at
 * the first member that is missing or malformed and returns that error, so no half-filled row
 * comes out of it.
 */
#include "AIConversationIndexEntry.h"

#include "AIConversation.h"
#include "ai/foundation/AIJson.h"

namespace ai::conversations {

AIConversationIndexEntry AIConversationIndexEntry::of(const AIConversation &conversation)
{
    // The values go to the fields by position, so adding or moving a field in the struct needs the
    // same change here. The count takes in the whole message list, notices as well as questions
    // and answers.
    return {conversation.id, conversation.title, conversation.scope, conversation.updatedAt,
        qint64(conversation.messages.size())};
}

QJsonObject AIConversationIndexEntry::toJson() const
{
    return QJsonObject {
        {QStringLiteral("id"), aijson::uuidText(id)},
        {QStringLiteral("title"), title},
        {QStringLiteral("scope"), scope.toJson()},
        {QStringLiteral("updatedAt"), aijson::dateValue(updatedAt)},
        {QStringLiteral("messageCount"), messageCount},
    };
}

core::Result<AIConversationIndexEntry, core::DecodeError> AIConversationIndexEntry::fromJson(const QJsonObject &object)
{
    AIConversationIndexEntry entry;
    entry.id = CORE_TRY_VALUE(aijson::requiredUuid(object, QStringLiteral("id")));
    entry.title = CORE_TRY_VALUE(core::json::requiredString(object, u"title"));
    entry.scope = CORE_TRY_VALUE(ConversationScope::fromJsonIn(object));
    entry.updatedAt = CORE_TRY_VALUE(aijson::requiredDate(object, QStringLiteral("updatedAt")));
    entry.messageCount = CORE_TRY_VALUE(core::json::requiredInteger(object, u"messageCount"));
    return entry;
}

} // namespace ai::conversations
