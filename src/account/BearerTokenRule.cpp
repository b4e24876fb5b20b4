#include "BearerTokenRule.h"

#include "SignInSettings.h"

#include <QUrlQuery>

#include <array>

namespace account {

namespace {

constexpr std::array<QStringView, 7> signedQueryNames {
    u"x-amz-signature",
    u"x-amz-credential",
    u"x-amz-security-token",
    u"signature",
    u"awsaccesskeyid",
    u"token",
    u"sig",
};

constexpr int httpsPort = 443;

} // namespace

bool hasSignedQueryItem(const QUrl &url)
{
    if (!url.isValid() || !url.hasQuery())
        return false;
    const QUrlQuery query(url);
    for (const auto &item : query.queryItems(QUrl::FullyDecoded)) {
        const QString name = item.first.toLower();
        for (const QStringView signedName : signedQueryNames) {
            if (name == signedName)
                return true;
        }
    }
    return false;
}

bool shouldSendBearerToken(const QUrl &url, QStringView platformDomain, int platformPort)
{
    // Plain http would show the token to everyone on the path, so only https qualifies.
    if (!url.isValid() || url.scheme().compare(u"https", Qt::CaseInsensitive) != 0)
        return false;
    const QString host = url.host(QUrl::FullyDecoded).toLower();
    const QString domain = platformDomain.toString().toLower();
    if (host.isEmpty() || domain.isEmpty())
        return false;
    const bool onPlatform = host == domain
        || (host.endsWith(domain) && host.size() > domain.size() && host.at(host.size() - domain.size() - 1) == u'.');
    // Another port of the same host is another server, which may well be somebody else's.
    if (!onPlatform || url.port(httpsPort) != platformPort)
        return false;
    return !hasSignedQueryItem(url);
}

bool shouldSendBearerToken(const QUrl &url)
{
    return shouldSendBearerToken(url, platformDomain(), platformPort());
}

} // namespace account
