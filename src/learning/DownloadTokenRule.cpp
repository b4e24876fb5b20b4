/*
 * Decides from an address's host and query whether a download may send the bearer token there: the
 * host must belong to the platform's domain, and the query must not already carry a signature or
 * token.
 */
#include "DownloadTokenRule.h"

#include "core/PlatformHost.h"

#include <QUrlQuery>

namespace learning {

namespace token_rule_detail {

// Names are compared in lower case after percent-decoding, so "X-Amz-Signature" matches too.
bool hasSignedQueryItem(const QUrl &url)
{
    if (!url.hasQuery())
        return false;
    for (const auto &item : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        const QString name = item.first.toLower();
        if (name == QLatin1String("x-amz-signature") || name == QLatin1String("signature")
            || name == QLatin1String("sig") || name == QLatin1String("token"))
            return true;
    }
    return false;
}

} // namespace token_rule_detail

bool urlMayCarryToken(const QUrl &url, const QString &platformDomain)
{
    const QString host = url.host().toLower();
    const QString domain = platformDomain.toLower();
    if (host.isEmpty() || domain.isEmpty())
        return false;
    // The leading dot keeps "notexample.org" from passing as a subdomain of "example.org".
    if (host != domain && !host.endsWith(QLatin1Char('.') + domain))
        return false;
    return !token_rule_detail::hasSignedQueryItem(url);
}

bool downloadMayCarryToken(const QUrl &url)
{
    // The build setting is "host" or "host:port"; the rule looks at the host alone.
    const QUrl platform(QStringLiteral("https://") + core::platformWebHost());
    return urlMayCarryToken(url, platform.host());
}

} // namespace learning
