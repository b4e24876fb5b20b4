/*
 * Maps each authentication style to the text stored in files, and to the label shown to the user.
 * Reading a stored text goes through the list of styles and compares raw values, so there is no
 * second table to keep in step.
 */
#include "AIAuthStyle.h"

#include <QCoreApplication>

namespace ai {

QString rawValue(AIAuthStyle value)
{
    switch (value) {
    case AIAuthStyle::bearer:
        return QStringLiteral("bearer");
    case AIAuthStyle::xAPIKey:
        return QStringLiteral("xAPIKey");
    case AIAuthStyle::xGoogAPIKey:
        return QStringLiteral("xGoogAPIKey");
    case AIAuthStyle::apiKeyHeader:
        return QStringLiteral("apiKeyHeader");
    case AIAuthStyle::none:
        return QStringLiteral("none");
    }
    // Reached only by a number outside the enumerators.
    return {};
}

QList<AIAuthStyle> allAuthStyles()
{
    // A style missing from this list could still be written by rawValue but would not be
    // recognised when read back.
    return {AIAuthStyle::bearer, AIAuthStyle::xAPIKey, AIAuthStyle::xGoogAPIKey, AIAuthStyle::apiKeyHeader,
        AIAuthStyle::none};
}

std::optional<AIAuthStyle> authStyleFromRaw(const QString &raw)
{
    // The match is exact and case-sensitive: "bearer" is found, while "Bearer" gives none.
    for (AIAuthStyle value : allAuthStyles())
        if (rawValue(value) == raw)
            return value;
    return std::nullopt;
}

QString displayName(AIAuthStyle value)
{
    switch (value) {
    case AIAuthStyle::bearer:
        return QStringLiteral("Authorization: Bearer");
    case AIAuthStyle::xAPIKey:
        return QStringLiteral("x-api-key");
    case AIAuthStyle::xGoogAPIKey:
        return QStringLiteral("x-goog-api-key");
    case AIAuthStyle::apiKeyHeader:
        return QStringLiteral("api-key (Azure)");
    case AIAuthStyle::none:
        return QCoreApplication::translate("AIAuthStyle", "No key (local server)");
    }
    return {};
}

} // namespace ai
