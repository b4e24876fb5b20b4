#include "AppLinks.h"

#include "core/PlatformHost.h"

namespace ui {

namespace {

QUrl platformPage(const QString &path)
{
    const QUrl url(QStringLiteral("https://") + core::platformWebHost() + path, QUrl::StrictMode);
    // The host is a checked build setting; an address that does not parse is a programming error.
    Q_ASSERT(url.isValid() && !url.host().isEmpty());
    return url;
}

} // namespace

QString platformHostName()
{
    return platformHomeURL().host();
}

QUrl platformHomeURL()
{
    return platformPage(QStringLiteral("/"));
}

QUrl supportPageURL()
{
    return platformPage(QStringLiteral("/support"));
}

QUrl privacyPageURL()
{
    return platformPage(QStringLiteral("/privacy"));
}

QString makerName()
{
    return QStringLiteral("the Varnel team");
}

QString makerNameCapitalized()
{
    return makerName().toUpper();
}

QUrl makerURL()
{
    return platformHomeURL();
}

} // namespace ui
