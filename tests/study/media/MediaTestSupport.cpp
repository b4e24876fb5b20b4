// GLib's headers name struct members "signals", which Qt defines as a macro: they come first.
// clang-format off
#include <gio/gio.h>
#include "MediaTestSupport.h"
// clang-format on

namespace mediatest {

QString trustAuthorityForMediaStreams(const QString &pemPath)
{
    GError *error = nullptr;
    GTlsDatabase *database = g_tls_file_database_new(pemPath.toLocal8Bit().constData(), &error);
    if (!database) {
        const QString message = QString::fromUtf8(error ? error->message : "no TLS database");
        g_clear_error(&error);
        return message;
    }
    GTlsBackend *backend = g_tls_backend_get_default();
    if (!backend || !g_tls_backend_supports_tls(backend)) {
        g_object_unref(database);
        return QStringLiteral("GIO has no TLS backend (install glib-networking)");
    }
    g_tls_backend_set_default_database(backend, database);
    g_object_unref(database);
    return {};
}

} // namespace mediatest
