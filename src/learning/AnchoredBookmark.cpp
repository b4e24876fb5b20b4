/*
 * Converts a bookmark to and from its JSON object and marks it deleted. toJson() and fromJson()
 * use the same key names, so a key renamed in one must be renamed in the other. fromJson() stops
 * at the first field that cannot be read and returns that error, so a partly filled bookmark is
 * not handed out.
 */
#include "AnchoredBookmark.h"

#include "LearningJson.h"
#include "Revision.h"

namespace learning {

using core::json::Read;

void AnchoredBookmark::markDeleted(const QDateTime &now)
{
    // A second call must not move deletedAt or count as another change, so the first deletion date
    // stays.
    if (deletedAt)
        return;
    deletedAt = now;
    markChanged(*this, now);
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
    b.clientID = CORE_TRY_VALUE(json::requiredUuid(o, u"clientID"));
    // An optional reader accepts a bookmark without this key, while a missing lernitID, note or
    // revision rejects the whole bookmark.
    b.courseID = CORE_TRY_VALUE(core::json::optionalInteger(o, u"courseID"));
    b.lernitID = CORE_TRY_VALUE(core::json::requiredInteger(o, u"lernitID"));
    {
        const QJsonValue anchorValue = o.value(QStringLiteral("anchor"));
        // Checked before decoding so that a missing anchor is reported as a missing key rather
        // than as a malformed anchor.
        if (anchorValue.isUndefined())
            return core::fail(core::DecodeError::keyNotFound(QStringLiteral("anchor")));
        Read<LearningAnchor> anchor = LearningAnchor::fromJson(anchorValue);
        // within() places the anchor's own error under "anchor", so the message tells where in the
        // bookmark it arose.
        if (!anchor)
            return core::fail(anchor.error().within(QStringLiteral("anchor")));
        b.anchor = *anchor;
    }
    b.note = CORE_TRY_VALUE(core::json::requiredString(o, u"note"));
    b.lernitTitle = CORE_TRY_VALUE(core::json::requiredString(o, u"lernitTitle"));
    b.componentTitle = CORE_TRY_VALUE(core::json::optionalString(o, u"componentTitle"));
    b.contentVersion = CORE_TRY_VALUE(core::json::optionalString(o, u"contentVersion"));
    b.createdAt = CORE_TRY_VALUE(json::requiredDate(o, u"createdAt"));
    b.updatedAt = CORE_TRY_VALUE(json::requiredDate(o, u"updatedAt"));
    b.revision = CORE_TRY_VALUE(core::json::requiredInteger(o, u"revision"));
    b.deletedAt = CORE_TRY_VALUE(json::optionalDate(o, u"deletedAt"));
    return b;
}

} // namespace learning
