#pragma once

// PlatformFileServer: the in-process HTTPS server standing in for the platform and its file
// storage, with a client session that trusts it. The platform's domain is "localhost"; the same
// server answers as "127.0.0.1" for the storage host, so a redirect crosses hosts as on the real
// platform. Every answer registered through record() notes the request's Authorization header, so
// a test can tell which hops carried the learner's token. Header only: a test that uses it links
// varnel_account and varnel_test_support.

#include "account/BearerTokenRule.h"
#include "core/HttpClient.h"
#include "support/HttpsTestServer.h"

#include <QFile>
#include <QString>
#include <QUrl>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace test {

class PlatformFileServer
{
public:
    PlatformFileServer() { session.addTrustedAuthorities(server.authorities()); }

    QUrl platform(const QString &path) const
    {
        return QUrl(QStringLiteral("https://localhost:%1%2").arg(server.port()).arg(path));
    }
    QUrl storage(const QString &path) const { return server.url(path); }
    // The app's rule for which addresses get the learner's token, with this server as the platform.
    auto bearerRule() const
    {
        return
            [port = server.port()](const QUrl &url) { return account::shouldSendBearerToken(url, u"localhost", port); };
    }

    // Answers with `answer` at `path`, noting the Authorization header of every request.
    void record(const std::string &path, httplib::Server::Handler answer)
    {
        server.get(
            path, [this, answer = std::move(answer)](const httplib::Request &request, httplib::Response &response) {
                {
                    std::lock_guard lock(m_mutex);
                    m_authorizations.push_back(request.get_header_value("Authorization"));
                }
                answer(request, response);
            });
    }
    // The headers noted so far ("" for a request without one), oldest first.
    std::vector<std::string> authorizations()
    {
        std::lock_guard lock(m_mutex);
        return m_authorizations;
    }
    // As authorizations(), and starts the record afresh.
    std::vector<std::string> takeAuthorizations()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_authorizations, {});
    }

    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    HttpsTestServer server;
    core::HttpClient session;

private:
    std::mutex m_mutex;
    std::vector<std::string> m_authorizations;
};

} // namespace test
