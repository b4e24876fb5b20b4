// GLib's headers name struct members "signals", which Qt defines as a macro: they come first.
// clang-format off
#include <gio/gio.h>
#include "MediaTestSupport.h"
// clang-format on

namespace mediatest {

MediaStreamTrust::MediaStreamTrust(const QString &pemPath)
{
    GTlsBackend *backend = g_tls_backend_get_default();
    // GIO can hand back a dummy backend without TLS, so a null check alone is not enough.
    if (!backend || !g_tls_backend_supports_tls(backend)) {
        m_error = QStringLiteral("GIO has no TLS backend (install glib-networking)");
        return;
    }
    GError *error = nullptr;
    GTlsDatabase *database = g_tls_file_database_new(pemPath.toLocal8Bit().constData(), &error);
    if (!database) {
        m_error = QString::fromUtf8(error ? error->message : "no TLS database");
        g_clear_error(&error);
        return;
    }
    // Has to be read before the replacement below. The call returns a reference of its own, which
    // the destructor releases.
    m_previous = g_tls_backend_get_default_database(backend);
    g_tls_backend_set_default_database(backend, database);
    // The backend holds its own reference, so the local one is dropped.
    g_object_unref(database);
}

MediaStreamTrust::~MediaStreamTrust()
{
    // Null after a failed constructor, which left the default database untouched.
    if (!m_previous)
        return;
    auto *previous = static_cast<GTlsDatabase *>(m_previous);
    g_tls_backend_set_default_database(g_tls_backend_get_default(), previous);
    g_object_unref(previous);
}

} // namespace mediatest
