/*
 * Runs a Node.js child process and talks to it by lines: commands go to its standard input, and a
 * greeting followed by JSON lines comes back on standard output. start() reads the greeting itself
 * and leaves the rest of the stream to readOutput(), which runs on the readyRead signal and from
 * the waiting loops. Both paths fill the same m_pending, m_requests and m_tokenStatus. The request
 * list grows for the life of the object and is not cleared between queries.
 */
#include "OidcTestServer.h"

#include "support/TestCertificates.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace accounttest {

std::unique_ptr<OidcTestServer> OidcTestServer::start(
    const QString &redirectUri, QString *whyNot, const QString &introspectionSecretFile)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) {
        *whyNot = QStringLiteral("Node.js is not installed");
        return nullptr;
    }
    const QString folder = QStringLiteral(VARNEL_SOURCE_DIR "/tools/oidc");
    if (!QFileInfo::exists(folder + QStringLiteral("/node_modules/oidc-provider/package.json"))) {
        *whyNot = QStringLiteral("the OpenID Connect server's packages are missing: run `npm ci` in tools/oidc");
        return nullptr;
    }

    const test::TestCertificates &certificates = test::TestCertificates::instance();
    // The constructor is private, so make_unique cannot reach it. From here on, an early return
    // also runs the destructor, which ends a child that has already started.
    std::unique_ptr<OidcTestServer> server(new OidcTestServer);
    server->m_process = std::make_unique<QProcess>();
    QProcess &process = *server->m_process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QStringList arguments {QStringLiteral("server.mjs"), QStringLiteral("--cert"), certificates.serverCertificatePath(),
        QStringLiteral("--key"), certificates.serverKeyPath(), QStringLiteral("--redirect-uri"), redirectUri};
    if (!introspectionSecretFile.isEmpty())
        arguments << QStringLiteral("--introspection-secret-file") << introspectionSecretFile;
    process.start(node, arguments);
    if (!process.waitForStarted(10000)) {
        *whyNot = QStringLiteral("node did not start: ") + process.errorString();
        return nullptr;
    }
    QByteArray output;
    const QDeadlineTimer deadline(20000);
    while (!output.contains('\n')) {
        if (deadline.hasExpired() || !process.waitForReadyRead(int(deadline.remainingTime()))) {
            *whyNot = QStringLiteral("the OpenID Connect server did not come up: ")
                + QString::fromUtf8(process.readAllStandardError().right(2000));
            return nullptr;
        }
        output += process.readAllStandardOutput();
    }
    const qsizetype newline = output.indexOf('\n');
    const QByteArray first = output.left(newline);
    if (!first.startsWith("listening ")) {
        *whyNot = QStringLiteral("unexpected first line from the server: ") + QString::fromUtf8(first);
        return nullptr;
    }
    // "listening " is 10 characters long, so "listening 43817" gives port 43817.
    server->m_port = first.mid(10).toInt();
    // Log lines may arrive in the same chunk as the greeting; they are kept for the next
    // readOutput().
    server->m_pending = output.mid(newline + 1);
    // Connected only now, because the waits above would otherwise let readOutput() take the
    // greeting. The raw pointer stays valid when the unique_ptr is moved, and the destructor cuts
    // the connection.
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [s = server.get()] { s->readOutput(); });
    return server;
}

OidcTestServer::~OidcTestServer()
{
    if (!m_process)
        return;
    // Cut first: m_process is declared before m_pending and m_requests, so it is destroyed after
    // them, and a late signal would reach readOutput() with those members gone.
    m_process->disconnect();
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(5000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

QString OidcTestServer::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

void OidcTestServer::readOutput()
{
    m_pending += m_process->readAllStandardOutput();
    m_process->readAllStandardError(); // the server's warnings; not needed once it is up
    qsizetype newline;
    // A trailing part without a newline stays in m_pending until its rest arrives. A line that is
    // not a JSON object parses to an empty one and is dropped.
    while ((newline = m_pending.indexOf('\n')) >= 0) {
        const QJsonObject line = QJsonDocument::fromJson(m_pending.left(newline)).object();
        m_pending.remove(0, newline + 1);
        if (line.contains(u"tokenStatus"))
            m_tokenStatus = line.value(u"tokenStatus").toInt();
        else if (line.contains(u"path"))
            m_requests.append(
                {line.value(u"method").toString(), line.value(u"path").toString(), line.value(u"status").toInt()});
    }
}

QList<OidcTestServer::Request> OidcTestServer::requestsTo(const QString &path, int atLeast)
{
    // The server logs a request once it has answered, so the line may trail the answer a little.
    const QDeadlineTimer deadline(5000);
    for (;;) {
        readOutput();
        QList<Request> matching;
        for (const Request &request : std::as_const(m_requests))
            if (request.path == path)
                matching.append(request);
        // With atLeast 0 this returns after a single read. After the deadline the list may be
        // shorter than asked for, so callers check its size.
        if (matching.size() >= atLeast || deadline.hasExpired())
            return matching;
        m_process->waitForReadyRead(int(qMin<qint64>(100, deadline.remainingTime())));
    }
}

bool OidcTestServer::answerTokenRequestsWith(int status)
{
    // An earlier confirmation of the same status would otherwise end the loop before the server
    // has answered this order.
    m_tokenStatus.reset();
    m_process->write(QStringLiteral("token-status %1\n").arg(status).toUtf8());
    const QDeadlineTimer deadline(5000);
    while (m_tokenStatus != status && !deadline.hasExpired()) {
        m_process->waitForReadyRead(int(qMin<qint64>(100, deadline.remainingTime())));
        readOutput();
    }
    return m_tokenStatus == status;
}

} // namespace accounttest
