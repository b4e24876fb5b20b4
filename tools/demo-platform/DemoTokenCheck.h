#pragma once

// DemoTokenCheck: asks the OpenID Connect server whether a bearer token is one it issued to the
// app and has not revoked or let expire (token introspection, RFC 7662), so the demo platform's
// learner API accepts exactly the tokens a real platform would. There is no token of its own and
// no cache: a sign-out at the server ends access at once.
//
// Thread: any; every check opens its own TLS connection to the server (certificate checked against
// `authorityPath`), so the server's handler threads can check concurrently.

#include <QString>

#include <chrono>

namespace demo {

struct DemoSignInService
{
    QString host; // "127.0.0.1:8444": the server that issues the app's tokens
    QString authorityPath; // the authority its certificate chains to
    QString introspectionPath = QStringLiteral("/realms/VarnelC5/protocol/openid-connect/token/introspect");
    QString clientID = QStringLiteral("varnel-demo-platform"); // this platform at the server
    QString clientSecret; // made fresh for each run, shared with the server only
    QString appClientID = QStringLiteral("varnel-ios"); // only tokens issued to the app count
};

class DemoTokenCheck
{
public:
    enum class Verdict {
        Active, // issued to the app, not revoked, not expired
        Refused, // anything else: unknown, revoked, expired, a refresh token, another client's
        Unavailable, // the server could not be asked
    };
    struct Outcome
    {
        Verdict verdict = Verdict::Unavailable;
        QString subject; // the account, when Active
    };

    explicit DemoTokenCheck(DemoSignInService service);

    Outcome check(const QString &accessToken) const;

    const DemoSignInService &service() const { return m_service; }

private:
    DemoSignInService m_service;
    std::chrono::seconds m_timeout {5};
};

} // namespace demo
