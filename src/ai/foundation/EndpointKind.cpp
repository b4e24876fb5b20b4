/*
 * Maps endpoint kinds to stored strings and back; the reverse lookup runs through rawValue(), so
 * text it doesn't produce exactly, such as "Cloud", gives no value.
 */
#include "EndpointKind.h"

namespace ai {

QString rawValue(EndpointKind value)
{
    switch (value) {
    case EndpointKind::cloud:
        return QStringLiteral("cloud");
    case EndpointKind::localLoopback:
        return QStringLiteral("localLoopback");
    case EndpointKind::localNetwork:
        return QStringLiteral("localNetwork");
    }
    return {};
}

// A kind left out of this list could be written but never read back.
QList<EndpointKind> allEndpointKinds()
{
    return {EndpointKind::cloud, EndpointKind::localLoopback, EndpointKind::localNetwork};
}

std::optional<EndpointKind> endpointKindFromRaw(const QString &raw)
{
    for (EndpointKind value : allEndpointKinds())
        if (rawValue(value) == raw)
            return value;
    return std::nullopt;
}

} // namespace ai
