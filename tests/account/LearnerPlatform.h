#pragma once

// LearnerPlatform: the learner API and the token endpoint of the platform on an in-process HTTPS
// server, for the session store's tests. It accepts only the access token it issued last (or any
// token when told so), renews tokens on the refresh grant unless the refresh token was revoked,
// and counts the grants it answered. Handlers run on the server's threads; the state is locked.

#include "support/HttpsTestServer.h"

#include <QString>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>

namespace accounttest {

class LearnerPlatform
{
public:
    LearnerPlatform();

    test::HttpsTestServer &server() { return m_server; }
    QUrl apiRoot() const { return m_server.url(QStringLiteral("/api/v1")); }
    QString hostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.port()); }

    // The access token the API accepts now (empty: every token is refused).
    void setAcceptedToken(const std::string &token);
    std::string acceptedToken() const;
    void acceptAnyToken(bool any) { m_acceptAny = any; }
    // Refuse every token, renewed ones included.
    void refuseAllTokens() { m_refuseAll = true; }
    void revokeRefreshTokens() { m_revoked = true; }
    // Seconds of life of the tokens the refresh grant issues.
    void setIssuedLifetime(int seconds) { m_lifetime = seconds; }
    // How long the profile and the token endpoint wait before answering.
    void setProfileDelay(std::chrono::milliseconds delay) { m_profileDelay = delay.count(); }
    void setGrantDelay(std::chrono::milliseconds delay) { m_grantDelay = delay.count(); }
    // The body of "mycourses" (JSON or anything else).
    void setEnrolledIDsBody(std::string body, std::string contentType = "application/json");

    int refreshGrants() const { return m_refreshGrants; }
    int revocations() const { return m_revocations; }
    int logouts() const { return m_logouts; }
    int profileRequests() const { return m_profileRequests; }
    int componentRequests() const { return m_componentRequests; }
    // Answer the next `count` component requests with 401 whatever the token.
    void refuseComponents(int count) { m_refuseComponents = count; }

private:
    bool authorised(const httplib::Request &request) const;

    test::HttpsTestServer m_server;
    mutable std::mutex m_mutex;
    std::string m_accepted;
    std::string m_enrolledIDsBody = "[3, \"7\"]";
    std::string m_enrolledIDsType = "application/json";
    std::atomic<bool> m_acceptAny {false};
    std::atomic<bool> m_refuseAll {false};
    std::atomic<bool> m_revoked {false};
    std::atomic<int> m_lifetime {600};
    std::atomic<long long> m_profileDelay {0};
    std::atomic<long long> m_grantDelay {0};
    std::atomic<int> m_refreshGrants {0};
    std::atomic<int> m_revocations {0};
    std::atomic<int> m_logouts {0};
    std::atomic<int> m_profileRequests {0};
    std::atomic<int> m_componentRequests {0};
    std::atomic<int> m_refuseComponents {0};
    std::atomic<int> m_issued {0};
};

} // namespace accounttest
