#include "AIConversation.h"

#include "core/JsonRead.h"

namespace ai {

namespace conversationDetail {

QDateTime dateFromSeconds(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000.0), Qt::UTC);
}

} // namespace conversationDetail

core::Result<AIConversation, core::DecodeError> AIConversation::fromJson(const QJsonObject &object)
{
    using namespace core::json;
    auto id = requiredString(object, u"id");
    if (!id)
        return id.failure();
    const QUuid uuid = QUuid::fromString(*id);
    if (uuid.isNull())
        return core::fail(core::DecodeError::dataCorrupted(QStringLiteral("id"), QStringLiteral("not a UUID")));
    auto version = requiredInteger(object, u"schemaVersion");
    if (!version)
        return version.failure();
    auto title = requiredString(object, u"title");
    if (!title)
        return title.failure();
    auto created = requiredNumber(object, u"createdAt");
    if (!created)
        return created.failure();
    auto updated = requiredNumber(object, u"updatedAt");
    if (!updated)
        return updated.failure();
    auto scopeObject = requiredObject(object, u"scope");
    if (!scopeObject)
        return scopeObject.failure();
    auto scope = ConversationScope::fromJson(*scopeObject);
    if (!scope)
        return scope.failure();
    return AIConversation {uuid, *version, *title, *scope, conversationDetail::dateFromSeconds(*created),
        conversationDetail::dateFromSeconds(*updated)};
}

} // namespace ai
