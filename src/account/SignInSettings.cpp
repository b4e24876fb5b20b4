#include "SignInSettings.h"

#include "core/PlatformHost.h"

#include <QByteArray>
#include <QUrl>
#include <QtGlobal>

#ifndef VARNEL_SIGNIN_HOST
#define VARNEL_SIGNIN_HOST "auth.varnel.example"
#endif
#ifndef VARNEL_APP_ID
#define VARNEL_APP_ID "example.varnel.study"
#endif
#ifndef VARNEL_URL_SCHEME
#define VARNEL_URL_SCHEME VARNEL_APP_ID
#endif

namespace account {

namespace {

bool isPlainAuthority(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
            || c == '-' || c == ':' || c == '[' || c == ']';
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace

QString signInHost()
{
    static const QString host = [] {
        const QByteArray overridden = qgetenv("VARNEL_SIGNIN_HOST").trimmed();
        // Anything but a bare host[:port] (a scheme, a path, credentials) is ignored.
        if (isPlainAuthority(overridden))
            return QString::fromLatin1(overridden);
        return QStringLiteral(VARNEL_SIGNIN_HOST);
    }();
    return host;
}

QString applicationIdentifier()
{
    return QStringLiteral(VARNEL_APP_ID);
}

QString redirectUrlScheme()
{
    return QStringLiteral(VARNEL_URL_SCHEME);
}

QString oauthClientIdentifier()
{
    return QStringLiteral("varnel-ios");
}

QString platformDomain()
{
    QString host = core::platformWebHost();
    // "host:port" or "[v6]:port"; the hint names the bare domain.
    const qsizetype colon = host.lastIndexOf(u':');
    if (colon > 0 && !host.endsWith(u']'))
        host.truncate(colon);
    return host;
}

int platformPort()
{
    // Read the way an address would be: "https://" + the host, so "[v6]:port" parses too.
    return QUrl(QStringLiteral("https://") + core::platformWebHost(), QUrl::StrictMode).port(443);
}

} // namespace account
