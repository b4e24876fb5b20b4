/*
 * Converts the request parameters to and from a flat JSON object. Values that can be unset are
 * written only when present, and the others are written each time because fromJson refuses an
 * object without them.
 */
#include "AIParameters.h"

#include "AIJson.h"

namespace ai {

using namespace core::json;

QJsonObject AIParameters::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("maxOutputTokens"), maxOutputTokens);
    aijson::putOptional(o, QStringLiteral("temperature"), temperature);
    aijson::putOptional(o, QStringLiteral("topP"), topP);
    aijson::putOptional(o, QStringLiteral("reasoningEffort"), reasoningEffort);
    aijson::putOptional(o, QStringLiteral("thinkingEnabled"), thinkingEnabled);
    o.insert(QStringLiteral("streaming"), streaming);
    o.insert(QStringLiteral("requestTimeoutSeconds"), requestTimeoutSeconds);
    o.insert(QStringLiteral("storeResponses"), storeResponses);
    return o;
}

core::Result<AIParameters, core::DecodeError> AIParameters::fromJson(const QJsonObject &o)
{
    // The member defaults do not stand in for missing keys: without "streaming" decoding fails
    // instead of giving true. An absent temperature leaves the optional empty, so a caller can
    // tell it from 0.
    AIParameters p;
    p.maxOutputTokens = CORE_TRY_VALUE(requiredInteger(o, u"maxOutputTokens"));
    p.temperature = CORE_TRY_VALUE(optionalNumber(o, u"temperature"));
    p.topP = CORE_TRY_VALUE(optionalNumber(o, u"topP"));
    p.reasoningEffort = CORE_TRY_VALUE(optionalString(o, u"reasoningEffort"));
    p.thinkingEnabled = CORE_TRY_VALUE(optionalBool(o, u"thinkingEnabled"));
    p.streaming = CORE_TRY_VALUE(requiredBool(o, u"streaming"));
    p.requestTimeoutSeconds = CORE_TRY_VALUE(requiredInteger(o, u"requestTimeoutSeconds"));
    p.storeResponses = CORE_TRY_VALUE(requiredBool(o, u"storeResponses"));
    return p;
}

} // namespace ai
