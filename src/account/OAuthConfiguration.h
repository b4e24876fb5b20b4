#pragma once

// OAuthConfiguration: the platform's OpenID Connect endpoints, client and scopes. A plain value.
//
// Thread: standard() is built once under a thread-safe first-use guard and never changed.

#include <QString>
#include <QStringList>
#include <QUrl>

namespace account {

struct OAuthConfiguration
{
    QUrl authorizationURL;
    QUrl tokenURL;
    QUrl revocationURL;
    QUrl logoutURL;
    QString clientID;
    QString redirectURI;
    QStringList scopes;

    // The built-in configuration: the sign-in host and URL scheme of the build settings.
    static const OAuthConfiguration &standard();

    // The same realm, client and scopes on another host ("host" or "host:port", https) and with
    // another redirect scheme. Tests point it at their local server.
    static OAuthConfiguration forSignInHost(const QString &hostAndPort, const QString &urlScheme);

    // The scheme of redirectURI, or the built-in scheme when redirectURI has none.
    QString callbackScheme() const;

    bool operator==(const OAuthConfiguration &) const = default;
};

} // namespace account
