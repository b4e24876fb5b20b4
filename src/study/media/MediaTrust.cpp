// GLib's headers name struct members "signals", which Qt defines as a macro: they come first, and
// this file is compiled on its own (outside the unity batches).
// clang-format off
#include <gio/gio.h>
#include "MediaTrust.h"
// clang-format on

#include <QDir>
#include <QSslConfiguration>
#include <QTemporaryFile>

namespace study {

core::Result<void, QString> trustForMediaPlayback(const QList<QSslCertificate> &authorities)
{
    if (authorities.isEmpty())
        return {};
    GTlsBackend *backend = g_tls_backend_get_default();
    if (!backend || !g_tls_backend_supports_tls(backend))
        return core::fail(
            QStringLiteral("the media engine has no TLS support (glib-networking) to trust the authority"));

    // GIO reads a database from a file only; the system's authorities go in too, so that videos
    // from any other https host still play.
    static QTemporaryFile *bundle = nullptr;
    delete bundle;
    bundle = new QTemporaryFile(QStringLiteral("%1/varnel-media-trust-XXXXXX.pem").arg(QDir::tempPath()));
    if (!bundle->open())
        return core::fail(
            QStringLiteral("cannot write the media engine's authority list: %1").arg(bundle->errorString()));
    bundle->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray pem;
    for (const QSslCertificate &certificate : QSslConfiguration::systemCaCertificates() + authorities)
        pem += certificate.toPem();
    if (bundle->write(pem) != pem.size() || !bundle->flush())
        return core::fail(
            QStringLiteral("cannot write the media engine's authority list: %1").arg(bundle->errorString()));

    GError *error = nullptr;
    GTlsDatabase *database = g_tls_file_database_new(QFile::encodeName(bundle->fileName()).constData(), &error);
    if (!database) {
        const QString reason = QString::fromUtf8(error ? error->message : "no database");
        g_clear_error(&error);
        return core::fail(QStringLiteral("the media engine cannot read its authority list: %1").arg(reason));
    }
    g_tls_backend_set_default_database(backend, database);
    g_object_unref(database);
    return {};
}

} // namespace study
