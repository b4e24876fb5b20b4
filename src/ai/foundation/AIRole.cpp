/*
 * Converts AIRole to and from its stored string, with rawValue as the one table that both
 * directions use.
 */
#include "AIRole.h"

namespace ai {

QString rawValue(AIRole role)
{
    switch (role) {
    case AIRole::system:
        return QStringLiteral("system");
    case AIRole::user:
        return QStringLiteral("user");
    case AIRole::assistant:
        return QStringLiteral("assistant");
    case AIRole::notice:
        return QStringLiteral("notice");
    }
    // Reached only by a value outside the enumerators, which gives a null string.
    return {};
}

std::optional<AIRole> aiRoleFromRaw(const QString &raw)
{
    // A new role must be added to this list as well as to the switch, or it could be written but
    // not read back.
    for (AIRole role : {AIRole::system, AIRole::user, AIRole::assistant, AIRole::notice})
        if (rawValue(role) == raw)
            return role;
    return std::nullopt;
}

QJsonValue toJson(AIRole role)
{
    return rawValue(role);
}

core::Result<AIRole, core::DecodeError> aiRoleFromJson(const QJsonValue &value)
{
    // Tested first because toString() turns a non-string into an empty string, which would be
    // reported as an unknown role.
    if (!value.isString())
        return core::fail(core::DecodeError::typeMismatch(QString(), QStringLiteral("a string")));
    if (auto role = aiRoleFromRaw(value.toString()))
        return *role;
    return core::fail(core::DecodeError::dataCorrupted(QString(), QStringLiteral("Unknown role ") + value.toString()));
}

} // namespace ai
