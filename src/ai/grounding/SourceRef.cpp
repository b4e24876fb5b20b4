/*
 * Writes, reads, compares and hashes the reference to a source, leaving the place inside it to
 * SourceLocator. Equality and hash go through the same six fields and must change together, or
 * equal references could land in different places of a hash table. In JSON only the Lernit id and
 * the locator are required.
 */
#include "SourceRef.h"

#include "ai/foundation/AIJson.h"
#include "ai/grounding/CanonicalText.h"
#include "core/JsonRead.h"

#include <QHashFunctions>

namespace ai::grounding {

namespace {

const QString kRefCourseID = QStringLiteral("courseID");
const QString kRefLernitID = QStringLiteral("lernitID");
const QString kRefComponentID = QStringLiteral("componentID");
const QString kRefFingerprint = QStringLiteral("contentFingerprint");
const QString kRefServerVersion = QStringLiteral("serverVersion");
const QString kRefLocator = QStringLiteral("locator");

// The presence flag is mixed in first, so an absent value and a present 0 take different paths:
// the one mixes false, the other true and then 0.
size_t refHashOptionalInteger(const std::optional<qint64> &value, size_t seed)
{
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}

// Follows the same scheme, but hashes the text canonically to agree with the comparison in
// operator==.
size_t refHashOptionalText(const std::optional<QString> &value, size_t seed)
{
    return value ? canonicalHash(*value, qHashMulti(seed, true)) : qHashMulti(seed, false);
}

} // namespace

core::Result<QJsonObject, core::json::EncodeError> SourceRef::toJson() const
{
    // The only step that can fail, so it runs before the object is built.
    CORE_TRY_ASSIGN(QJsonObject locatorJson, locator.toJson());
    QJsonObject object;
    aijson::putOptional(object, kRefCourseID, courseID);
    object.insert(kRefLernitID, lernitID);
    aijson::putOptional(object, kRefComponentID, componentID);
    aijson::putOptional(object, kRefFingerprint, contentFingerprint);
    aijson::putOptional(object, kRefServerVersion, serverVersion);
    object.insert(kRefLocator, locatorJson);
    return object;
}

core::Result<SourceRef, core::DecodeError> SourceRef::fromJson(const QJsonObject &object)
{
    SourceRef ref;
    ref.courseID = CORE_TRY_VALUE(core::json::optionalInteger(object, kRefCourseID));
    ref.lernitID = CORE_TRY_VALUE(core::json::requiredInteger(object, kRefLernitID));
    ref.componentID = CORE_TRY_VALUE(core::json::optionalInteger(object, kRefComponentID));
    ref.contentFingerprint = CORE_TRY_VALUE(core::json::optionalString(object, kRefFingerprint));
    ref.serverVersion = CORE_TRY_VALUE(core::json::optionalString(object, kRefServerVersion));
    const QJsonObject locatorJson = CORE_TRY_VALUE(core::json::requiredObject(object, kRefLocator));
    auto locator = SourceLocator::fromJson(locatorJson);
    // The locator's error already names its case; the member around it is added here.
    if (!locator)
        return core::fail(locator.error().within(kRefLocator));
    ref.locator = std::move(locator).value();
    return ref;
}

// Two absent optionals are equal, but an absent id differs from a present 0.
bool operator==(const SourceRef &a, const SourceRef &b)
{
    return a.courseID == b.courseID && a.lernitID == b.lernitID && a.componentID == b.componentID
        && canonicallyEqual(a.contentFingerprint, b.contentFingerprint)
        && canonicallyEqual(a.serverVersion, b.serverVersion) && a.locator == b.locator;
}

// Each step's result seeds the next, so the position of a value counts: the same number as course
// id or as component id is mixed in at a different point.
size_t qHash(const SourceRef &ref, size_t seed) noexcept
{
    seed = refHashOptionalInteger(ref.courseID, seed);
    seed = qHashMulti(seed, ref.lernitID);
    seed = refHashOptionalInteger(ref.componentID, seed);
    seed = refHashOptionalText(ref.contentFingerprint, seed);
    seed = refHashOptionalText(ref.serverVersion, seed);
    return qHash(ref.locator, seed);
}

} // namespace ai::grounding
