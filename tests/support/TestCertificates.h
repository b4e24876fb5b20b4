#pragma once

// TestCertificates: a certificate authority and a server certificate (for localhost and 127.0.0.1)
// made by tools/make-test-ca.sh, once per test process, in a temporary folder removed at exit.
// Clients trust the authority only where a test says so (HttpClient::addTrustedAuthorities).
//
// Thread: any; the first call makes the files (a few hundred milliseconds), later calls return the
// same set. A failure to make them ends the process with a message: no networked test can run.

#include <QList>
#include <QSslCertificate>
#include <QString>

namespace test {

class TestCertificates
{
public:
    static const TestCertificates &instance();

    QSslCertificate authority() const { return m_authority; }
    QList<QSslCertificate> authorities() const { return {m_authority}; }

    QString authorityPath() const { return m_directory + QStringLiteral("/ca.pem"); }
    QString authorityKeyPath() const { return m_directory + QStringLiteral("/ca.key"); }
    QString serverCertificatePath() const { return m_directory + QStringLiteral("/server.pem"); }
    QString serverKeyPath() const { return m_directory + QStringLiteral("/server.key"); }

private:
    TestCertificates();

    QString m_directory;
    QSslCertificate m_authority;
};

} // namespace test
