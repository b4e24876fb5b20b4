/*
 * Finds the option on the command line, reads the PEM file it names and returns the certificates
 * in it. Without the option the list is empty and no file is touched. The result is all or
 * nothing: a single certificate not marked as an authority rejects the whole file.
 */
#include "TrustAuthorityOption.h"

#include <QFile>
#include <QSslCertificateExtension>

namespace app {

namespace {

// Far more than any chain of authorities; a wrong file is not read whole.
constexpr qint64 maximumAuthorityFileBytes = 1024 * 1024;

bool isAuthority(const QSslCertificate &certificate)
{
    // A server's own certificate has no business vouching for others.
    for (const QSslCertificateExtension &extension : certificate.extensions()) {
        // This OID is the X.509 basic constraints extension, which Qt presents as a map with a
        // "ca" entry. A certificate without the extension is treated as no authority.
        if (extension.oid() == QLatin1String("2.5.29.19"))
            return extension.value().toMap().value(QStringLiteral("ca")).toBool();
    }
    return false;
}

} // namespace

core::Result<QList<QSslCertificate>, QString> trustedAuthoritiesFromArguments(const QStringList &arguments)
{
    const QString option = QString::fromLatin1(trustAuthorityOption);
    QString path;
    // Index 0 is the program name. The first occurrence of the option ends the search, so a second
    // one is not looked at.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == option) {
            if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty())
                return core::fail(option + QStringLiteral(" needs the file of a certificate authority"));
            path = arguments.at(i + 1);
            break;
        }
        if (arguments.at(i).startsWith(option + u'=')) {
            // The option is 17 characters long and the extra 1 skips the equals sign:
            // "--trust-authority=ca.pem" gives "ca.pem".
            path = arguments.at(i).mid(option.size() + 1);
            break;
        }
    }
    if (path.isEmpty())
        return QList<QSslCertificate> {};

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return core::fail(QStringLiteral("cannot read the authority file %1: %2").arg(path, file.errorString()));
    // Asking for one byte more than the limit tells a full-size file from a larger one: 1048576
    // bytes pass, while a longer file yields 1048577 and is refused.
    const QByteArray pem = file.read(maximumAuthorityFileBytes + 1);
    if (pem.size() > maximumAuthorityFileBytes)
        return core::fail(QStringLiteral("the authority file %1 is too large").arg(path));
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(pem, QSsl::Pem);
    if (certificates.isEmpty())
        return core::fail(QStringLiteral("the authority file %1 holds no PEM certificate").arg(path));
    for (const QSslCertificate &certificate : certificates) {
        if (!isAuthority(certificate))
            return core::fail(QStringLiteral("the authority file %1 holds a certificate that is not an authority's: %2")
                                  .arg(path, certificate.subjectDisplayName()));
    }
    return certificates;
}

} // namespace app
