#pragma once

// AIRole: who speaks in a turn or a stored message. Stored in the AI files as its raw string.
// Thread: value type, any thread.

#include "core/DecodeError.h"
#include "core/Result.h"

#include <QJsonValue>
#include <QString>

#include <optional>

namespace ai {

enum class AIRole { system, user, assistant, notice };

QString rawValue(AIRole role);
std::optional<AIRole> aiRoleFromRaw(const QString &raw);

QJsonValue toJson(AIRole role);
core::Result<AIRole, core::DecodeError> aiRoleFromJson(const QJsonValue &value);

} // namespace ai
