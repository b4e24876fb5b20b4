/*
 * Writes a change of AI connection as a flat JSON object and reads it back under the same five
 * keys. Reading stops at the first member that fails and returns that error, so a half-filled
 * change never reaches the caller.
 */
#include "DestinationChange.h"

#include "ai/foundation/AIJson.h"

namespace ai::conversations {

QJsonObject DestinationChange::toJson() const
{
    return QJsonObject {
        {QStringLiteral("fromMessageIndex"), fromMessageIndex},
        {QStringLiteral("connectionID"), aijson::uuidText(connectionID)},
        {QStringLiteral("connectionName"), connectionName},
        {QStringLiteral("host"), host},
        {QStringLiteral("carriesHistory"), carriesHistory},
    };
}

core::Result<DestinationChange, core::DecodeError> DestinationChange::fromJson(const QJsonObject &object)
{
    DestinationChange change;
    // The struct's own defaults, index 0 and carriesHistory true, don't stand in for a missing
    // member here.
    change.fromMessageIndex = CORE_TRY_VALUE(core::json::requiredInteger(object, u"fromMessageIndex"));
    change.connectionID = CORE_TRY_VALUE(aijson::requiredUuid(object, QStringLiteral("connectionID")));
    change.connectionName = CORE_TRY_VALUE(core::json::requiredString(object, u"connectionName"));
    change.host = CORE_TRY_VALUE(core::json::requiredString(object, u"host"));
    change.carriesHistory = CORE_TRY_VALUE(core::json::requiredBool(object, u"carriesHistory"));
    return change;
}

} // namespace ai::conversations
