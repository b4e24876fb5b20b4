#pragma once

// ResolvedConnection: what a provider adapter receives for one request: the saved connection at
// the moment the request starts, the key to send (absent when the connection uses none), the
// extra header values and the provider name used in error payloads.
// Thread: value type, any thread. Holds a secret: never logged or stored.

#include "ai/foundation/AIConnection.h"

#include <QMap>
#include <QString>

#include <optional>

namespace ai {

struct ResolvedConnection
{
    AIConnection connection;
    std::optional<QString> secret;
    QMap<QString, QString> headerValues;
    QString providerName;
};

} // namespace ai
