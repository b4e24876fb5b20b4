/*
 * Accepts TLS connections on a loopback port, gathers each one's bytes until a whole request is
 * in, records its first line and disconnects without writing an answer. The constructor installs
 * certificate, key and signal handler before it listens. All later work is driven by Qt signals,
 * so the thread's event loop must run.
 */
#include "DroppingTlsServer.h"

#include "TestCertificates.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

namespace test {

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether `buffer` holds a whole request: the head and as many body bytes as it declares.
bool holdsWholeRequest(const QByteArray &buffer)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    // Stays 0 without a Content-Length header, so such a request is whole once its blank line
    // arrives.
    qint64 length = 0;
    for (const QByteArray &line : buffer.left(headEnd).split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.toLower().startsWith("content-length:"))
            length = trimmed.mid(15).trimmed().toLongLong();
    }
    // With the blank line found at 34 and a declared length of 5, the buffer must reach 34 + 4 + 5
    // = 43 bytes.
    return buffer.size() - (headEnd + 4) >= length;
}

} // namespace

DroppingTlsServer::DroppingTlsServer()
{
    const TestCertificates &certificates = TestCertificates::instance();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(
        QSslCertificate::fromData(readFile(certificates.serverCertificatePath()), QSsl::Pem));
    configuration.setPrivateKey(QSslKey(readFile(certificates.serverKeyPath()), QSsl::Ec, QSsl::Pem));
    // A key that does not parse as EC comes out null, so the same file is tried as RSA.
    if (configuration.privateKey().isNull())
        configuration.setPrivateKey(QSslKey(readFile(certificates.serverKeyPath()), QSsl::Rsa, QSsl::Pem));
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(configuration);
    connect(&m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
        while (m_server.hasPendingConnections()) {
            if (auto *socket = qobject_cast<QSslSocket *>(m_server.nextPendingConnection()))
                serve(socket);
        }
    });
    // Port 0 lets the system pick a free port, which url() reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
}

QUrl DroppingTlsServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

QList<QSslCertificate> DroppingTlsServer::authorities() const
{
    return TestCertificates::instance().authorities();
}

void DroppingTlsServer::serve(QSslSocket *socket)
{
    socket->setParent(this);
    // Shared with the slot below, so a request split over several reads adds up.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        if (!holdsWholeRequest(*buffer))
            return;
        m_requestLines.append(buffer->left(buffer->indexOf("\r\n")));
        // Emptied so that bytes arriving during the disconnect cannot count the same request
        // twice.
        buffer->clear();
        socket->disconnectFromHost();
    });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
}

} // namespace test
