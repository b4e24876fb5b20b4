#pragma once

// SignInCallbackRelay: hands the sign-in callback URL from a second instance of the app to the
// running one. The browser's redirect to the app's URL scheme makes the desktop start the app again
// with the URL as its argument (see resources/varnel.desktop.in); that instance forwards the URL
// over a local socket and exits, and the running instance emits callbackReceived and then
// activationRequested, so that its window comes forward from behind the browser.
//
// Socket: by default "<app id>.signin" in $XDG_RUNTIME_DIR, a folder only the user can enter, and
// the socket itself is user-only; connections from another user id are refused as well.
// Protocol: the URL as UTF-8 and "\n"; the listener answers "ok\n". An empty line asks the running
// instance to show its window (a second start without a callback). A message longer than
// maximumCallbackLength is passed on cut at that length plus one character, so the receiver
// refuses it instead of waiting for a callback that never comes.
//
// Use in main(), before the window is built:
//     const QString callback = SignInCallbackRelay::callbackArgument(app.arguments(), redirectUrlScheme());
//     SignInCallbackRelay relay;
//     if (!relay.listen() && !callback.isEmpty())  // another instance runs: hand over and leave
//         return SignInCallbackRelay::forward(relay.socketPath(), callback) ? 0 : 1;
//     connect(&relay, &SignInCallbackRelay::callbackReceived,
//             webSession, &VarnelWebAuthenticationSession::deliverCallback);
// A callback given to the first instance has no attempt waiting for it and is dropped.
//
// Thread: GUI thread. Ownership: a QObject owning its server and connections.

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>

class QLocalServer;
class QLocalSocket;

namespace account {

class SignInCallbackRelay : public QObject
{
    Q_OBJECT
public:
    explicit SignInCallbackRelay(QString socketPath = defaultSocketPath(), QObject *parent = nullptr);
    ~SignInCallbackRelay() override;

    static QString defaultSocketPath();
    const QString &socketPath() const { return m_socketPath; }

    // Becomes the receiving instance. False when another instance already listens on the socket or
    // the socket cannot be created; a socket file left by a crashed instance is replaced.
    bool listen();
    bool isListening() const;

    // Hands `url` to the instance listening on `socketPath` and waits (blocking, for use in main()
    // before the event loop runs) until it acknowledged. False when nobody listens or no answer
    // came within `timeout`.
    static bool forward(
        const QString &socketPath, const QString &url, std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // Asks the instance listening on `socketPath` to show its window; blocking like forward().
    static bool requestActivation(
        const QString &socketPath, std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // The first argument (after the program name) whose URL scheme is `scheme`, compared without
    // regard to case; empty when there is none.
    static QString callbackArgument(const QStringList &arguments, const QString &scheme);

Q_SIGNALS:
    void callbackReceived(const QString &url);
    void activationRequested();

private:
    void acceptConnections();
    void readFrom(QLocalSocket *socket);

    const QString m_socketPath;
    QLocalServer *m_server = nullptr;
};

} // namespace account
