#pragma once

// A session store for view tests: the real AuthenticationStore over a token store kept in memory
// and a web session whose "browser" opens nothing, so a sign-in waits until it is cancelled.

#include "account/AuthenticationStore.h"
#include "account/VarnelWebAuthenticationSession.h"
#include "core/HttpClient.h"
#include "support/Await.h"

#include <memory>

namespace apptest {

class MemoryTokenStore : public account::OAuthTokenPersisting
{
public:
    std::optional<account::OAuthTokenSet> stored;

    QCoro::Task<core::Result<std::optional<account::OAuthTokenSet>, account::AccountError>> load() override
    {
        co_return stored;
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
        auto web = std::make_unique<account::VarnelWebAuthenticationSession>(std::make_unique<NoBrowser>());
        store = std::make_unique<account::AuthenticationStore>(std::move(tokens),
            account::VarnelOAuthHTTPClient(account::OAuthConfiguration::standard(), &http),
            account::AuthenticatedAPIClient(QUrl(QStringLiteral("https://varnel.example/api/v1")), &http),
            std::move(web));
        test::await(store->restoreSession());
    }

    core::HttpClient http;
    std::unique_ptr<account::AuthenticationStore> store;
};

} // namespace apptest
