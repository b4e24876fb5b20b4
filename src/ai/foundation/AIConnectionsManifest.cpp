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

core::Result<AIConnectionsManifest, core::DecodeError> AIConnectionsManifest::fromJson(const QJsonObject &o)
{
    AIConnectionsManifest m;
    auto version = core::json::requiredInteger(o, u"schemaVersion");
    if (!version)
        return version.failure();
    m.schemaVersion = *version;
    auto defaultID = aijson::optionalUuid(o, QStringLiteral("defaultConnectionID"));
    if (!defaultID)
        return defaultID.failure();
    m.defaultConnectionID = *defaultID;
    auto array = core::json::requiredArray(o, u"connections");
    if (!array)
        return array.failure();
    auto list = core::json::readArray<AIConnection>(*array, [](const QJsonValue &value) -> aijson::Read<AIConnection> {
        auto object = core::json::asObject(value);
        if (!object)
            return object.failure();
        return AIConnection::fromJson(*object);
    });
    if (!list)
        return core::fail(list.error().within(QStringLiteral("connections")));
    m.connections = std::move(list).value();
    return m;
}

} // namespace ai
