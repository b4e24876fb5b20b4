#pragma once

// EndpointKind: stored in the AI files as its raw value, the case name. Thread: value type, any thread.

#include <QList>
#include <QString>

#include <optional>

namespace ai {

enum class EndpointKind { cloud, localLoopback, localNetwork };

QString rawValue(EndpointKind value);
std::optional<EndpointKind> endpointKindFromRaw(const QString &raw);
QList<EndpointKind> allEndpointKinds();

} // namespace ai
