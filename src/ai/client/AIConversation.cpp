#include "AIConversation.h"

#include "ai/foundation/AIJson.h"
#include "core/JsonRead.h"

namespace ai {

core::Result<AIConversation, core::DecodeError> AIConversation::fromJson(const QJsonObject &object)
{
    using namespace core::json;
    auto id = aijson::requiredUuid(object, QStringLiteral("id"));
    if (!id)
        return id.failure();
    auto version = requiredInteger(object, u"schemaVersion");
    if (!version)
        return version.failure();
    auto title = requiredString(object, u"title");
    if (!title)
        return title.failure();
    auto created = aijson::requiredDate(object, QStringLiteral("createdAt"));
    if (!created)
        return created.failure();
    auto updated = aijson::requiredDate(object, QStringLiteral("updatedAt"));
    if (!updated)
        return updated.failure();
    auto scope = ConversationScope::fromJsonIn(object);
    if (!scope)
        return scope.failure();
    return AIConversation {*id, *version, *title, *scope, *created, *updated};
}

} // namespace ai
