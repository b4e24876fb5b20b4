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

core::Result<AIConversationIndexEntry, core::DecodeError> AIConversationIndexEntry::fromJson(const QJsonObject &object)
{
    using namespace core::json;
    auto id = aijson::requiredUuid(object, QStringLiteral("id"));
    if (!id)
        return id.failure();
    auto title = requiredString(object, u"title");
    if (!title)
        return title.failure();
    auto updated = aijson::requiredDate(object, QStringLiteral("updatedAt"));
    if (!updated)
        return updated.failure();
    auto count = requiredInteger(object, u"messageCount");
    if (!count)
        return count.failure();
    auto scope = ConversationScope::fromJsonIn(object);
    if (!scope)
        return scope.failure();
    return AIConversationIndexEntry {*id, *title, *updated, *count, *scope};
}

} // namespace ai
