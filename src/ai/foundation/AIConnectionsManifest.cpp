/*
 * Turns the whole connection list and its default id into one JSON object and back, leaving each
 * record's own fields to AIConnection.
 */
#include "AIConnectionsManifest.h"

#include "AIJson.h"

#include <QJsonArray>

namespace ai {

QJsonObject AIConnectionsManifest::toJson() const
{
    QJsonArray list;
    for (const AIConnection &connection : connections)
        list.append(connection.toJson());
    QJsonObject o;
    o.insert(QStringLiteral("schemaVersion"), schemaVersion);
    if (defaultConnectionID)
        o.insert(QStringLiteral("defaultConnectionID"), aijson::uuidText(*defaultConnectionID));
    o.insert(QStringLiteral("connections"), list);
    return o;
}

// Reads the schema version without judging it; the store hands the supported version to
// AIFileStore for that. The default id is not checked against the list either.
core::Result<AIConnectionsManifest, core::DecodeError> AIConnectionsManifest::fromJson(const QJsonObject &o)
{
    AIConnectionsManifest m;
    m.schemaVersion = CORE_TRY_VALUE(core::json::requiredInteger(o, u"schemaVersion"));
    m.defaultConnectionID = CORE_TRY_VALUE(aijson::optionalUuid(o, QStringLiteral("defaultConnectionID")));
    CORE_TRY_ASSIGN(auto array, core::json::requiredArray(o, u"connections"));
    auto list = core::json::readArray<AIConnection>(array, [](const QJsonValue &value) -> aijson::Read<AIConnection> {
        CORE_TRY_ASSIGN(auto object, core::json::asObject(value));
        return AIConnection::fromJson(object);
    });
    // Adds the "connections" key to the error's path, so the message points to where decoding
    // failed.
    if (!list)
        return core::fail(list.error().within(QStringLiteral("connections")));
    m.connections = std::move(list).value();
    return m;
}

} // namespace ai
