#pragma once

// AIAuthStyle: stored in the AI files as its raw value, the case name. Thread: value type, any thread.

#include <QList>
#include <QString>

#include <optional>

namespace ai {

enum class AIAuthStyle { bearer, xAPIKey, xGoogAPIKey, apiKeyHeader, none };

QString rawValue(AIAuthStyle value);
std::optional<AIAuthStyle> authStyleFromRaw(const QString &raw);
QList<AIAuthStyle> allAuthStyles();
// The key-style label; header names are fixed texts, "No key (local server)" is localised.
QString displayName(AIAuthStyle value);

} // namespace ai
