/*
 * Reads two host settings from the environment through one shared filter and keeps each in a
 * function-local static, so changes to the environment after the first call have no effect.
 */
#include "PlatformHost.h"

#include <QtGlobal>

#ifndef VARNEL_WEB_HOST
#define VARNEL_WEB_HOST "varnel.example"
#endif

namespace core {

std::optional<QString> plainAuthority(const QByteArray &value)
{
    const QByteArray trimmed = value.trimmed();
    if (trimmed.isEmpty() || trimmed.contains('/') || trimmed.contains(' ') || trimmed.contains('@'))
        return std::nullopt;
    return QString::fromLatin1(trimmed);
}

QString platformWebHost()
{
    // Anything with a scheme, path or blank falls back to the build's host.
    static const QString host
        = plainAuthority(qgetenv("VARNEL_PLATFORM_HOST")).value_or(QStringLiteral(VARNEL_WEB_HOST));
    return host;
}

std::optional<QString> demoAIProviderHost()
{
    static const std::optional<QString> host = plainAuthority(qgetenv("VARNEL_DEMO_AI_HOST"));
    return host;
}

} // namespace core
