#pragma once

// A session store for view tests: the real AuthenticationStore over a token store kept in memory,
// a web session whose "browser" opens nothing, so a sign-in waits until it is cancelled, and a
// learner API on an in-process HTTPS server that knows one learner without enrolments, so a saved
// sign-in restores to signedIn.

#include "account/AuthenticationStore.h"
#include "account/VarnelWebAuthenticationSession.h"
#include "core/HttpClient.h"
#include "support/Await.h"
#include "support/HttpsTestServer.h"

#include <memory>

namespace apptest {

class MemoryTokenStore : public account::OAuthTokenPersisting
{
public:
    std::optional<account::OAuthTokenSet> stored;

    QCoro::Task<core::Result<std::optional<account::OAuthTokenSet>, account::AccountError>> load() override
    {
        co_return std::optional<account::OAuthTokenSet>(stored); // a copy: QCoro moves from a member
    }
    QCoro::Task<core::Result<void, account::AccountError>> save(account::OAuthTokenSet tokens) override
    {
        stored = std::move(tokens);
        co_return {};
    }
    QCoro::Task<core::Result<void, account::AccountError>> remove() override
    {
        stored.reset();
        co_return {};
    }
};

class NoBrowser : public account::BrowserLauncher
{
public:
    bool open(const QUrl &, account::BrowserSession) override { return true; }
};

enum class Session {
    SignedOut,
    SignedIn,
};

struct SessionFixture
{
    explicit SessionFixture(Session session)
    {
        auto tokens = std::make_unique<MemoryTokenStore>();
        if (session == Session::SignedIn) {
            account::OAuthTokenSet set;
            set.accessToken = QStringLiteral("access");
            set.tokenType = QStringLiteral("Bearer");
            set.expiresAt = QDateTime::currentDateTimeUtc().addSecs(600);
            tokens->stored = set;
        }
        platform.get("/api/v1/me",
            platform.status(200, R"({"data":{"id":"learner-1","name":"Dav Direreru","email":"dav@varnel.example"}})",
                {}, "application/json"));
        for (const char *path : {"/api/v1/mycourses", "/api/v1/me/lernits", "/api/v1/me/courses"})
            platform.get(path, platform.status(200, "[]", {}, "application/json"));
        http.addTrustedAuthorities(platform.authorities());
        auto web = std::make_unique<account::VarnelWebAuthenticationSession>(std::make_unique<NoBrowser>());
        store = std::make_unique<account::AuthenticationStore>(std::move(tokens),
            account::VarnelOAuthHTTPClient(account::OAuthConfiguration::standard(), &http),
            account::AuthenticatedAPIClient(platform.url(QStringLiteral("/api/v1")), &http), std::move(web));
        test::await(store->restoreSession());
    }

    test::HttpsTestServer platform;
    core::HttpClient http;
    std::unique_ptr<account::AuthenticationStore> store;
};

} // namespace apptest
