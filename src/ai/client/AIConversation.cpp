/*
 * Decodes a saved conversation's header fields from JSON, stopping at the first one that is
 * missing or malformed.
 */
#include "AIConversation.h"

#include "ai/foundation/AIJson.h"
#include "core/JsonRead.h"

namespace ai {

core::Result<AIConversation, core::DecodeError> AIConversation::fromJson(const QJsonObject &object)
{
    using namespace core::json;
    CORE_TRY_ASSIGN(auto id, aijson::requiredUuid(object, QStringLiteral("id")));
    CORE_TRY_ASSIGN(auto version, requiredInteger(object, u"schemaVersion"));
    CORE_TRY_ASSIGN(auto title, requiredString(object, u"title"));
    CORE_TRY_ASSIGN(auto created, aijson::requiredDate(object, QStringLiteral("createdAt")));
    CORE_TRY_ASSIGN(auto updated, aijson::requiredDate(object, QStringLiteral("updatedAt")));
    CORE_TRY_ASSIGN(auto scope, ConversationScope::fromJsonIn(object));
    // Values are matched by position, in the struct's field order. The two dates share a type, so
    // swapping them would still compile.
    return AIConversation {id, version, title, scope, created, updated};
}

} // namespace ai
