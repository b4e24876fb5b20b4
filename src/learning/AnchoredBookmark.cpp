#include "AnchoredBookmark.h"

#include "LearningJson.h"
#include "Revision.h"

namespace learning {

using core::json::Read;

void AnchoredBookmark::markDeleted(const QDateTime &now)
{
    if (deletedAt)
        return;
    deletedAt = now;
    updatedAt = now;
    revision = nextRevision(revision);
}

QJsonObject AnchoredBookmark::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("clientID"), json::uuidText(clientID));
    json::insertInteger(object, QStringLiteral("courseID"), courseID);
    object.insert(QStringLiteral("lernitID"), QJsonValue(lernitID));
    object.insert(QStringLiteral("anchor"), anchor.toJson());
    object.insert(QStringLiteral("note"), note);
    object.insert(QStringLiteral("lernitTitle"), lernitTitle);
    json::insertString(object, QStringLiteral("componentTitle"), componentTitle);
    json::insertString(object, QStringLiteral("contentVersion"), contentVersion);
    json::insertDate(object, QStringLiteral("createdAt"), createdAt);
    json::insertDate(object, QStringLiteral("updatedAt"), updatedAt);
    object.insert(QStringLiteral("revision"), QJsonValue(revision));
    json::insertDate(object, QStringLiteral("deletedAt"), deletedAt);
    return object;
}

Read<AnchoredBookmark> AnchoredBookmark::fromJson(const QJsonValue &value)
{
    CORE_TRY_ASSIGN(QJsonObject object, core::json::asObject(value));
    const QJsonObject &o = object;
    AnchoredBookmark b;
    LEARNING_READ_INTO(b.clientID, json::requiredUuid(o, u"clientID"))
    LEARNING_READ_INTO(b.courseID, core::json::optionalInteger(o, u"courseID"))
    LEARNING_READ_INTO(b.lernitID, core::json::requiredInteger(o, u"lernitID"))
    {
        const QJsonValue anchorValue = o.value(QStringLiteral("anchor"));
        if (anchorValue.isUndefined())
            return core::fail(core::DecodeError::keyNotFound(QStringLiteral("anchor")));
        Read<LearningAnchor> anchor = LearningAnchor::fromJson(anchorValue);
        if (!anchor)
            return core::fail(anchor.error().within(QStringLiteral("anchor")));
        b.anchor = *anchor;
    }
    LEARNING_READ_INTO(b.note, core::json::requiredString(o, u"note"))
    LEARNING_READ_INTO(b.lernitTitle, core::json::requiredString(o, u"lernitTitle"))
    LEARNING_READ_INTO(b.componentTitle, core::json::optionalString(o, u"componentTitle"))
    LEARNING_READ_INTO(b.contentVersion, core::json::optionalString(o, u"contentVersion"))
    LEARNING_READ_INTO(b.createdAt, json::requiredDate(o, u"createdAt"))
    LEARNING_READ_INTO(b.updatedAt, json::requiredDate(o, u"updatedAt"))
    LEARNING_READ_INTO(b.revision, core::json::requiredInteger(o, u"revision"))
    LEARNING_READ_INTO(b.deletedAt, json::optionalDate(o, u"deletedAt"))
    return b;
}

} // namespace learning
