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
    AIParameters p;
    auto maxOutput = requiredInteger(o, u"maxOutputTokens");
    auto temperature = optionalNumber(o, u"temperature");
    auto topP = optionalNumber(o, u"topP");
    auto effort = optionalString(o, u"reasoningEffort");
    auto thinking = optionalBool(o, u"thinkingEnabled");
    auto streaming = requiredBool(o, u"streaming");
    auto timeout = requiredInteger(o, u"requestTimeoutSeconds");
    auto store = requiredBool(o, u"storeResponses");
    if (!maxOutput)
        return maxOutput.failure();
    if (!temperature)
        return temperature.failure();
    if (!topP)
        return topP.failure();
    if (!effort)
        return effort.failure();
    if (!thinking)
        return thinking.failure();
    if (!streaming)
        return streaming.failure();
    if (!timeout)
        return timeout.failure();
    if (!store)
        return store.failure();
    p.maxOutputTokens = *maxOutput;
    p.temperature = *temperature;
    p.topP = *topP;
    p.reasoningEffort = *effort;
    p.thinkingEnabled = *thinking;
    p.streaming = *streaming;
    p.requestTimeoutSeconds = *timeout;
    p.storeResponses = *store;
    return p;
}

} // namespace ai
