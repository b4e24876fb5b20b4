/*
 * Turns a position key into its sort text, its JSON object and its hash, and reads it back from
 * JSON. All of these keep "no course" distinct from every course number, as equality does.
 */
#include "LearningPositionKey.h"

#include "LearningJson.h"

namespace learning {

QString LearningPositionKey::storageKey() const
{
    return (courseID ? QString::number(*courseID) : QStringLiteral("-")) + u'/' + QString::number(lernitID) + u'/'
        + QString::number(componentID);
}

QJsonObject LearningPositionKey::toJson() const
{
    QJsonObject object;
    json::insertInteger(object, QStringLiteral("courseID"), courseID);
    object.insert(QStringLiteral("lernitID"), QJsonValue(lernitID));
    object.insert(QStringLiteral("componentID"), QJsonValue(componentID));
    return object;
}

core::json::Read<LearningPositionKey> LearningPositionKey::fromJson(const QJsonValue &value)
{
    CORE_TRY_ASSIGN(QJsonObject object, core::json::asObject(value));
    LearningPositionKey key;
    // A failed read leaves the function at once with its error, so a partly filled key is never
    // returned.
    key.courseID = CORE_TRY_VALUE(core::json::optionalInteger(object, u"courseID"));
    key.lernitID = CORE_TRY_VALUE(core::json::requiredInteger(object, u"lernitID"));
    key.componentID = CORE_TRY_VALUE(core::json::requiredInteger(object, u"componentID"));
    return key;
}

size_t qHash(const LearningPositionKey &key, size_t seed) noexcept
{
    // Hashing has_value() as well keeps a key without a course from feeding the same input as one
    // with course 0.
    return qHashMulti(seed, key.courseID.has_value(), key.courseID.value_or(0), key.lernitID, key.componentID);
}

} // namespace learning
