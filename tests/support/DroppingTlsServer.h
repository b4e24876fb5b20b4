#pragma once

// DroppingTlsServer: an HTTPS peer on 127.0.0.1 that reads each request whole (headers and a
// Content-Length body), counts it, and closes the connection without answering: the server that
// vanished between a request and its answer. cpp-httplib always answers, so this one is a QSslServer
// with the certificate of TestCertificates.
//
// Thread: the test's (GUI) thread; it serves while the test awaits the client (test::await runs
// the event loop). Lifetime: listening when constructed; closes everything when destroyed.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslServer>
#include <QUrl>

namespace test {

class DroppingTlsServer : public QObject
{
    Q_OBJECT
public:
    DroppingTlsServer();

    QUrl url(const QString &path) const;
    QList<QSslCertificate> authorities() const;
    // Requests read whole so far, and their first lines ("POST /token HTTP/1.1").
    int arrivals() const { return int(m_requestLines.size()); }
    const QList<QByteArray> &requestLines() const { return m_requestLines; }

private:
    void serve(QSslSocket *socket);

    QSslServer m_server;
    QList<QByteArray> m_requestLines;
};

} // namespace test
