/*
 * Turns loosely written text into a web address: parsed as it stands, then encoded as a second
 * try, with one scheme and host test for both.
 */
#include "WebUrl.h"

#include "core/UrlReference.h"

namespace catalogue {

std::optional<QUrl> parseWebURL(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    std::optional<QUrl> url = core::parseUrlReference(trimmed);
    if (!url)
        url = core::parseUrlReference(core::encodeForUrlQuery(trimmed));
    // A relative "/course/5" has no scheme and gives none.
    if (!url || !isWebURL(*url))
        return std::nullopt;
    return url;
}

bool isWebURL(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("https") || scheme == QLatin1String("http")) && !url.host().isEmpty();
}

} // namespace catalogue
