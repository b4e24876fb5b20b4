#include "AIConversationIndexEntry.h"

#include "core/JsonRead.h"

namespace ai {

QJsonObject AIConversationIndexEntry::toJson() const
{
    return {{QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper()}, {QStringLiteral("title"), title},
        {QStringLiteral("updatedAt"), double(updatedAt.toMSecsSinceEpoch()) / 1000.0},
        {QStringLiteral("messageCount"), messageCount}, {QStringLiteral("scope"), scope.toJson()}};
}

core::Result<AIConversationIndexEntry, core::DecodeError> AIConversationIndexEntry::fromJson(const QJsonObject &object)
{
    using namespace core::json;
    auto id = requiredString(object, u"id");
    if (!id)
        return id.failure();
    const QUuid uuid = QUuid::fromString(*id);
    if (uuid.isNull())
        return core::fail(core::DecodeError::dataCorrupted(QStringLiteral("id"), QStringLiteral("not a UUID")));
    auto title = requiredString(object, u"title");
    if (!title)
        return title.failure();
    auto updated = requiredNumber(object, u"updatedAt");
    if (!updated)
        return updated.failure();
    auto count = requiredInteger(object, u"messageCount");
    if (!count)
        return count.failure();
    auto scopeObject = requiredObject(object, u"scope");
    if (!scopeObject)
        return scopeObject.failure();
    auto scope = ConversationScope::fromJson(*scopeObject);
    if (!scope)
        return scope.failure();
    return AIConversationIndexEntry {
        uuid, *title, QDateTime::fromMSecsSinceEpoch(qint64(*updated * 1000.0), Qt::UTC), *count, *scope};
}

} // namespace ai
