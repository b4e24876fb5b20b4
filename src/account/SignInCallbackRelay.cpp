/*
 * Passes a sign-in callback from another process to the running instance over a local socket. The
 * listening side takes connections of the same user, collects one line of UTF-8 text from each,
 * answers ok and then emits its signals. The sending side writes the address and a newline and
 * blocks until the answer comes or a wait times out. An empty line carries no address and only
 * asks for activation.
 */
#include "SignInCallbackRelay.h"

#include "AuthorizationCallback.h"
#include "SignInSettings.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace account {

namespace {

constexpr qint64 maximumMessageBytes = maximumCallbackLength * 4 + 1; // UTF-8 of the longest accepted text
constexpr int connectionTimeoutMs = 5000;

bool isSameUser(const QLocalSocket *socket)
{
    // The kernel reports the user the peer had when it connected; if the query fails, the
    // connection is refused.
    struct ucred credentials = {};
    socklen_t length = sizeof(credentials);
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == getuid();
}

} // namespace

SignInCallbackRelay::SignInCallbackRelay(QString socketPath, QObject *parent)
    : QObject(parent), m_socketPath(std::move(socketPath))
{ }

SignInCallbackRelay::~SignInCallbackRelay() = default;

QString SignInCallbackRelay::defaultSocketPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + u'/' + applicationIdentifier() + QStringLiteral(".signin");
}

bool SignInCallbackRelay::isListening() const
{
    return m_server && m_server->isListening();
}

bool SignInCallbackRelay::listen()
{
    if (isListening())
        return true;
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SignInCallbackRelay::acceptConnections);
    }
    // With access options Qt binds elsewhere and renames the socket into place, which would take
    // the name from a running instance; so ask first whether somebody answers there.
    QLocalSocket probe;
    probe.connectToServer(m_socketPath);
    if (probe.waitForConnected(1000)) {
        probe.disconnectFromServer();
        return false;
    }
    // Nobody answers: at most a socket file left by a crashed instance.
    QLocalServer::removeServer(m_socketPath);
    return m_server->listen(m_socketPath);
}

void SignInCallbackRelay::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (!isSameUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The timer belongs to the socket and is not restarted by reads, so it limits the whole
        // exchange to five seconds; abort leads to disconnected, which deletes both.
        auto *timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        timer->start(connectionTimeoutMs);
        // Bytes that arrived before readyRead was connected may raise no new signal, so read once
        // now.
        readFrom(socket);
    }
}

void SignInCallbackRelay::readFrom(QLocalSocket *socket)
{
    // More data may arrive after the answer; this keeps the signals to one round per connection.
    if (socket->property("varnelDone").toBool())
        return;
    QByteArray buffer = socket->property("varnelBuffer").toByteArray();
    // The cap lets the buffer reach one byte over the limit and no more. A buffer kept for later
    // holds at most the limit, so the count asked for is at least 1.
    buffer += socket->read(maximumMessageBytes + 1 - buffer.size());
    const qsizetype newline = buffer.indexOf('\n');
    const bool oversized = newline < 0 && buffer.size() > maximumMessageBytes;
    if (newline < 0 && !oversized) {
        socket->setProperty("varnelBuffer", buffer);
        return;
    }
    socket->setProperty("varnelDone", true);
    socket->setProperty("varnelBuffer", QByteArray());
    QString url = QString::fromUtf8(newline < 0 ? buffer : buffer.left(newline));
    // One character over the limit is kept, so that cutting does not turn an overlong text into an
    // acceptable one.
    if (url.size() > maximumCallbackLength)
        url.truncate(maximumCallbackLength + 1);
    // Answered before the signals are emitted, so the blocked sender does not wait for their
    // handlers.
    socket->write("ok\n");
    socket->flush();
    socket->disconnectFromServer();
    if (!url.isEmpty())
        Q_EMIT callbackReceived(url);
    // After a sign-in the browser is in front; the learner goes on in the app's window.
    Q_EMIT activationRequested();
}

bool SignInCallbackRelay::requestActivation(const QString &socketPath, std::chrono::milliseconds timeout)
{
    return forward(socketPath, QString(), timeout);
}

QString SignInCallbackRelay::callbackArgument(const QStringList &arguments, const QString &scheme)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        const qsizetype colon = argument.indexOf(u':');
        // The text before the first colon must equal the scheme whole: for the scheme myapp,
        // MyApp:/x matches, while myapp2:/x and :/x do not.
        if (colon > 0 && QStringView(argument).left(colon).compare(scheme, Qt::CaseInsensitive) == 0)
            return argument;
    }
    return {};
}

bool SignInCallbackRelay::forward(const QString &socketPath, const QString &url, std::chrono::milliseconds timeout)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    // The timeout applies to each wait separately, so the whole call can take longer.
    const int ms = int(timeout.count());
    if (!socket.waitForConnected(ms))
        return false;
    socket.write(url.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(ms))
        return false;
    QByteArray answer;
    while (!answer.contains('\n')) {
        if (!socket.waitForReadyRead(ms))
            return false;
        // The reply may come in pieces; at most 16 bytes are collected, and ok with its newline
        // needs 3.
        answer += socket.read(16 - answer.size());
        if (answer.size() >= 16)
            break;
    }
    return answer.startsWith("ok\n");
}

} // namespace account
