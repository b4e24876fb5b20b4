#pragma once

// OidcTestServer: the OpenID Connect server of tools/oidc (the oidc-provider package on Node.js),
// started as a child process on 127.0.0.1 over TLS with the test certificates. It logs one JSON
// line per request (method, path, status; never a query or a body), which tests read back.
//
// Thread: GUI thread; the log is read from the child's output as the event loop runs.
// Lifetime: the child ends with this object (its standard input closes, which stops it).

#include <QList>
#include <QProcess>
#include <QString>

#include <memory>
#include <optional>

namespace accounttest {

class OidcTestServer
{
public:
    struct Request
    {
        QString method;
        QString path;
        int status = 0;
    };

    // Starts the server for `redirectUri`; on failure returns nullptr and says why in `whyNot`
    // (no Node.js, packages not installed, the server did not come up). With
    // `introspectionSecretFile`, the demo platform's client may introspect tokens with that secret.
    static std::unique_ptr<OidcTestServer> start(
        const QString &redirectUri, QString *whyNot, const QString &introspectionSecretFile = {});
    ~OidcTestServer();

    QString hostAndPort() const;
    // The logged requests to `path`, after waiting (up to 5 s) until there are at least `atLeast`.
    QList<Request> requestsTo(const QString &path, int atLeast = 0);
    // From now on the token endpoint answers `status` with an HTML page (0: answers normally
    // again). Returns once the server has taken the order (false when it did not within 5 s).
    bool answerTokenRequestsWith(int status);

private:
    OidcTestServer() = default;
    void readOutput();

    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    QByteArray m_pending;
    QList<Request> m_requests;
    std::optional<int> m_tokenStatus;
};

} // namespace accounttest
