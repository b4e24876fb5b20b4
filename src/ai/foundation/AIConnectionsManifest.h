#pragma once

// AIConnectionsManifest: the content of connections.json (schema 1): the connections in file
// order and the default connection's id. Unknown top-level keys are ignored; one connection that
// fails to decode fails the whole file. Thread: value type, any thread.

#include "AIConnection.h"
#include "core/DecodeError.h"
#include "core/Result.h"

#include <QJsonObject>
#include <QList>
#include <QUuid>

#include <optional>

namespace ai {

struct AIConnectionsManifest
{
    static constexpr qint64 currentSchemaVersion = 1;

    qint64 schemaVersion = currentSchemaVersion;
    std::optional<QUuid> defaultConnectionID;
    QList<AIConnection> connections;

    QJsonObject toJson() const;
    static core::Result<AIConnectionsManifest, core::DecodeError> fromJson(const QJsonObject &object);
};

} // namespace ai
