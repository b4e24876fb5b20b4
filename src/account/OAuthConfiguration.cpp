/*
 * Fills a configuration by joining one sign-in host to a fixed realm path, so the four endpoints
 * differ only in their last segment.
 */
#include "OAuthConfiguration.h"

#include "SignInSettings.h"

namespace account {

namespace {

QUrl endpoint(const QString &hostAndPort, QStringView name)
{
    // The host text is inserted as given, so a port such as :8443 travels along with it.
    return QUrl(
        QStringLiteral("https://") + hostAndPort + QStringLiteral("/realms/VarnelC5/protocol/openid-connect/") + name);
}

} // namespace

const OAuthConfiguration &OAuthConfiguration::standard()
{
    static const OAuthConfiguration configuration = forSignInHost(signInHost(), redirectUrlScheme());
    return configuration;
}

OAuthConfiguration OAuthConfiguration::forSignInHost(const QString &hostAndPort, const QString &urlScheme)
{
    OAuthConfiguration c;
    c.authorizationURL = endpoint(hostAndPort, u"auth");
    c.tokenURL = endpoint(hostAndPort, u"token");
    c.revocationURL = endpoint(hostAndPort, u"revoke");
    c.logoutURL = endpoint(hostAndPort, u"logout");
    c.clientID = oauthClientIdentifier();
    // One slash after the colon and no host part.
    c.redirectURI = urlScheme + QStringLiteral(":/oauth/callback");
    c.scopes = {QStringLiteral("openid"), QStringLiteral("profile"), QStringLiteral("email")};
    return c;
}

QString OAuthConfiguration::callbackScheme() const
{
    // Strict parsing makes a malformed redirectURI invalid instead of repairing it, and the
    // built-in scheme then answers. QUrl returns schemes in lower case.
    const QUrl url(redirectURI, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty())
        return url.scheme();
    return redirectUrlScheme();
}

} // namespace account
