#include "PlatformHost.h"

#include <QByteArray>
#include <QtGlobal>

#ifndef VARNEL_WEB_HOST
#define VARNEL_WEB_HOST "varnel.example"
#endif

namespace core {

QString platformWebHost()
{
    static const QString host = [] {
        const QByteArray overridden = qgetenv("VARNEL_PLATFORM_HOST").trimmed();
        // Only a plain authority is accepted; anything with a scheme, path or blank falls back.
        if (!overridden.isEmpty() && !overridden.contains('/') && !overridden.contains(' ')
            && !overridden.contains('@'))
            return QString::fromLatin1(overridden);
        return QStringLiteral(VARNEL_WEB_HOST);
    }();
    return host;
}

} // namespace core
