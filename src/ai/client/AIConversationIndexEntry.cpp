/*
 * Converts one index row to and from JSON. Both directions must use the same keys and date form,
 * or saved rows stop loading.
 */
#include "AIConversationIndexEntry.h"

#include "ai/foundation/AIJson.h"
#include "core/JsonRead.h"

namespace ai {

QJsonObject AIConversationIndexEntry::toJson() const
{
    return {{QStringLiteral("id"), aijson::uuidText(id)}, {QStringLiteral("title"), title},
        {QStringLiteral("updatedAt"), aijson::dateValue(updatedAt)}, {QStringLiteral("messageCount"), messageCount},
        {QStringLiteral("scope"), scope.toJson()}};
}

// The first bad field fails the row. The scope reader takes the whole row object, not the nested
// value, and the final list follows the struct's field order.
core::Result<AIConversationIndexEntry, core::DecodeError> AIConversationIndexEntry::fromJson(const QJsonObject &object)
{
    using namespace core::json;
    CORE_TRY_ASSIGN(auto id, aijson::requiredUuid(object, QStringLiteral("id")));
    CORE_TRY_ASSIGN(auto title, requiredString(object, u"title"));
    CORE_TRY_ASSIGN(auto updated, aijson::requiredDate(object, QStringLiteral("updatedAt")));
    CORE_TRY_ASSIGN(auto count, requiredInteger(object, u"messageCount"));
    CORE_TRY_ASSIGN(auto scope, ConversationScope::fromJsonIn(object));
    return AIConversationIndexEntry {id, title, updated, count, scope};
}

} // namespace ai
