/*
 * Turns a message into a JSON object and back. The two methods mirror each other: a key that
 * toJson writes is read by fromJson under the same name, the required members are written
 * unconditionally, and the optional ones only when present. A new field has to be added to both,
 * and as an optional one, because objects saved without it would otherwise no longer load.
 */
#include "AIMessage.h"

#include "ConversationJson.h"
#include "ai/foundation/AIJson.h"

#include <QJsonArray>

namespace ai::conversations {

namespace {

QJsonArray stringArray(const QStringList &texts)
{
    return QJsonArray::fromStringList(texts);
}

// The lookup is the exact inverse of messageStateName, so "Complete" with a capital is not taken
// for "complete".
core::Result<AIMessageState, core::DecodeError> readState(const QJsonObject &object)
{
    return aijson::requiredEnum<AIMessageState>(object, QStringLiteral("state"), &messageStateFromName);
}

core::Result<grounding::GroundingBadge, core::DecodeError> readGrounding(const QJsonObject &object)
{
    return aijson::requiredEnum<grounding::GroundingBadge>(
        object, QStringLiteral("grounding"), &grounding::groundingBadgeFromName);
}

core::Result<AIRole, core::DecodeError> readRole(const QJsonObject &object)
{
    return aijson::requiredEnum<AIRole>(object, QStringLiteral("role"), &aiRoleFromRaw);
}

} // namespace

core::Result<QJsonObject, core::json::EncodeError> AIMessage::toJson() const
{
    // Citations are encoded first because they are the one part whose encoding can fail here:
    // CORE_TRY_ASSIGN then leaves with the error before the object is begun.
    QJsonArray citationArray;
    for (const grounding::Citation &citation : citations) {
        CORE_TRY_ASSIGN(auto citationJson, citation.toJson());
        citationArray.append(citationJson);
    }
    // These eleven members are the ones fromJson demands; leaving one out would write a message
    // that cannot be read back.
    QJsonObject object {
        {QStringLiteral("id"), aijson::uuidText(id)},
        {QStringLiteral("role"), rawValue(role)},
        {QStringLiteral("text"), text},
        {QStringLiteral("state"), messageStateName(state)},
        {QStringLiteral("kind"), kind.toJson()},
        {QStringLiteral("grounding"), grounding::groundingBadgeName(grounding)},
        {QStringLiteral("citations"), citationArray},
        {QStringLiteral("removedCitationCount"), removedCitationCount},
        {QStringLiteral("adaptationNotes"), stringArray(adaptationNotes)},
        {QStringLiteral("attachmentLabels"), stringArray(attachmentLabels)},
        {QStringLiteral("createdAt"), aijson::dateValue(createdAt)},
    };
    if (sourcePackID)
        object.insert(QStringLiteral("sourcePackID"), aijson::uuidText(*sourcePackID));
    if (connectionID)
        object.insert(QStringLiteral("connectionID"), aijson::uuidText(*connectionID));
    aijson::putOptional(object, QStringLiteral("connectionName"), connectionName);
    aijson::putOptional(object, QStringLiteral("endpointHost"), endpointHost);
    aijson::putOptional(object, QStringLiteral("requestedModel"), requestedModel);
    aijson::putOptional(object, QStringLiteral("serverModel"), serverModel);
    if (usage)
        object.insert(QStringLiteral("usage"), usage->toJson());
    // Base64 is plain ASCII, so the Latin-1 conversion loses nothing. The raw bytes need not be
    // valid text, which a JSON string requires.
    if (structured)
        object.insert(QStringLiteral("structured"), QString::fromLatin1(structured->toBase64()));
    // Tests presence, not size: a list that is present but empty still gets its member.
    if (replayItems)
        object.insert(QStringLiteral("replayItems"), json::base64Array(*replayItems));
    aijson::putOptional(object, QStringLiteral("reasoningEcho"), reasoningEcho);
    if (error)
        object.insert(QStringLiteral("error"), error->toJson());
    aijson::putOptional(object, QStringLiteral("promptVersion"), promptVersion);
    aijson::putOptional(object, QStringLiteral("task"), task);
    aijson::putOptional(object, QStringLiteral("promptText"), promptText);
    return object;
}

// Each CORE_TRY_VALUE returns its error from here and drops the half-filled message, so a caller
// gets a full message or none. The reads follow the order of the struct's fields, which decides
// what is reported when two members are bad: a bad role hides a bad createdAt.
core::Result<AIMessage, core::DecodeError> AIMessage::fromJson(const QJsonObject &object)
{
    using core::json::optionalString;
    AIMessage message;
    message.id = CORE_TRY_VALUE(aijson::requiredUuid(object, QStringLiteral("id")));
    message.role = CORE_TRY_VALUE(readRole(object));
    message.text = CORE_TRY_VALUE(core::json::requiredString(object, u"text"));
    message.state = CORE_TRY_VALUE(readState(object));
    message.kind
        = CORE_TRY_VALUE(json::requiredRecord<MessageKind>(object, QStringLiteral("kind"), &MessageKind::fromJson));
    // Whether the conversation still holds this pack is not checked here, so an ID can load
    // without its pack; previousPackOf handles that case.
    message.sourcePackID = CORE_TRY_VALUE(aijson::optionalUuid(object, QStringLiteral("sourcePackID")));
    message.connectionID = CORE_TRY_VALUE(aijson::optionalUuid(object, QStringLiteral("connectionID")));
    // Name and host are kept in the message itself, not looked up by connectionID, so an old
    // answer still shows them after the connection is edited or removed.
    message.connectionName = CORE_TRY_VALUE(optionalString(object, u"connectionName"));
    message.endpointHost = CORE_TRY_VALUE(optionalString(object, u"endpointHost"));
    message.requestedModel = CORE_TRY_VALUE(optionalString(object, u"requestedModel"));
    message.serverModel = CORE_TRY_VALUE(optionalString(object, u"serverModel"));
    message.grounding = CORE_TRY_VALUE(readGrounding(object));
    message.citations = CORE_TRY_VALUE(json::requiredRecords<grounding::Citation>(
        object, QStringLiteral("citations"), &grounding::Citation::fromJson));
    message.removedCitationCount = CORE_TRY_VALUE(core::json::requiredInteger(object, u"removedCitationCount"));
    message.usage = CORE_TRY_VALUE(json::optionalRecord<AIUsage>(object, QStringLiteral("usage"), &AIUsage::fromJson));
    message.structured = CORE_TRY_VALUE(json::optionalBase64(object, QStringLiteral("structured")));
    message.replayItems = CORE_TRY_VALUE(json::optionalBase64Array(object, QStringLiteral("replayItems")));
    message.reasoningEcho = CORE_TRY_VALUE(optionalString(object, u"reasoningEcho"));
    message.error = CORE_TRY_VALUE(
        json::optionalRecord<AIErrorSummary>(object, QStringLiteral("error"), &AIErrorSummary::fromJson));
    message.adaptationNotes = CORE_TRY_VALUE(aijson::requiredStringArray(object, QStringLiteral("adaptationNotes")));
    message.promptVersion = CORE_TRY_VALUE(core::json::optionalInteger(object, u"promptVersion"));
    message.attachmentLabels = CORE_TRY_VALUE(aijson::requiredStringArray(object, QStringLiteral("attachmentLabels")));
    message.task = CORE_TRY_VALUE(optionalString(object, u"task"));
    message.promptText = CORE_TRY_VALUE(optionalString(object, u"promptText"));
    message.createdAt = CORE_TRY_VALUE(aijson::requiredDate(object, QStringLiteral("createdAt")));
    return message;
}

} // namespace ai::conversations
