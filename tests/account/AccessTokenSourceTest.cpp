// The access-token source over the real session store: signed in through the browser hand-over
// and code exchange of the OpenID Connect server of tools/oidc (skipped with its reason when that
// server cannot start), its tokens renewed there, and the learner API of the in-process platform
// refusing a request with 401.

#include "account/AccessTokenSource.h"

#include "LearnerPlatform.h"
#include "OidcTestServer.h"
#include "ScriptedBrowser.h"
#include "account/AuthenticationStore.h"
#include "account/SignInCallbackRelay.h"
#include "account/VarnelWebAuthenticationSession.h"
#include "core/HttpClient.h"
#include "support/Await.h"
#include "support/MissingPeer.h"
#include "support/TestCertificates.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace account;
using accounttest::LearnerPlatform;
using accounttest::OidcTestServer;
using accounttest::ScriptedBrowser;

namespace {

const QString sourceScheme = QStringLiteral("example.varnel.study");
const QString tokenPath = QStringLiteral("/realms/VarnelC5/protocol/openid-connect/token");

// Keeps the token set in memory and counts what the store saved.
class CountingTokenMemory : public OAuthTokenPersisting
{
public:
    std::optional<OAuthTokenSet> stored;
    int saves = 0;

    QCoro::Task<core::Result<std::optional<OAuthTokenSet>, AccountError>> load() override
    {
        co_return std::optional<OAuthTokenSet>(stored);
    }
    QCoro::Task<core::Result<void, AccountError>> save(OAuthTokenSet tokens) override
    {
        stored = std::move(tokens);
        ++saves;
        co_return {};
    }
    QCoro::Task<core::Result<void, AccountError>> remove() override
    {
        stored.reset();
        co_return {};
    }
};

bool isKindOf(const AccountError &error, VarnelAuthenticationError::Kind kind)
{
    const auto *varnel = error.as<VarnelAuthenticationError>();
    return varnel && varnel->kind() == kind;
}

// A session store over tokens in memory, the learner platform and the given sign-in service.
struct SourceSession
{
    SourceSession(std::unique_ptr<BrowserLauncher> launcher, const QString &signInHost)
    {
        auto tokens = std::make_unique<CountingTokenMemory>();
        memory = tokens.get();
        auto web = std::make_unique<VarnelWebAuthenticationSession>(std::move(launcher));
        webSession = web.get();
        http.addTrustedAuthorities(test::TestCertificates::instance().authorities());
        platform.acceptAnyToken(true);
        store = std::make_unique<AuthenticationStore>(std::move(tokens),
            VarnelOAuthHTTPClient(OAuthConfiguration::forSignInHost(signInHost, sourceScheme), &http),
            AuthenticatedAPIClient(platform.apiRoot(), &http), std::move(web));
    }

    LearnerPlatform platform;
    core::HttpClient http;
    CountingTokenMemory *memory = nullptr;
    VarnelWebAuthenticationSession *webSession = nullptr;
    std::unique_ptr<AuthenticationStore> store;
};

QCoro::Task<> reportRejection(
    AccessTokenSource *source, QString rejected, std::vector<core::Result<QString, AccountError>> *answers)
{
    answers->push_back(co_await source->renewAfterRejection(rejected));
}

} // namespace

TEST(AccessTokenSource, ATokenThePlatformRefusedIsRenewedOnceForEveryCallerAndTheRetrySucceeds)
{
    QString whyNot;
    const std::unique_ptr<OidcTestServer> server
        = OidcTestServer::start(sourceScheme + QStringLiteral(":/oauth/callback"), &whyNot);
    if (!server)
        VARNEL_MISSING_PEER(whyNot.toStdString());
    QTemporaryDir folder;
    SignInCallbackRelay relay(folder.filePath(QStringLiteral("signin")));
    ASSERT_TRUE(relay.listen());
    SourceSession f(std::make_unique<ScriptedBrowser>(sourceScheme, relay.socketPath()), server->hostAndPort());
    QObject::connect(
        &relay, &SignInCallbackRelay::callbackReceived, f.webSession, &VarnelWebAuthenticationSession::deliverCallback);
    test::await(f.store->restoreSession());
    test::await(f.store->signIn(AccountChoice::Current));
    ASSERT_EQ(f.store->phase(), AuthenticationStore::Phase::signedIn);
    ASSERT_TRUE(f.memory->stored.has_value());

    AccessTokenSource source(*f.store);
    const auto first = test::await(source.token());
    ASSERT_TRUE(first.ok()) << first.error().message().toStdString();
    EXPECT_EQ(first.value(), f.memory->stored->accessToken);
    const int savesBefore = f.memory->saves;
    const qsizetype grantsBefore = server->requestsTo(tokenPath).size();

    // The platform refuses the request made with the token.
    f.platform.refuseComponents(1);
    const auto refused = test::await(f.store->apiClient().components(3, first.value()));
    ASSERT_FALSE(refused.ok());
    ASSERT_TRUE(isKindOf(refused.error(), VarnelAuthenticationError::Kind::sessionExpired));

    // Three requests refused with that token report it at once: one renewal at the service.
    std::vector<core::Result<QString, AccountError>> answers;
    std::vector<QCoro::Task<>> reports;
    for (int i = 0; i < 3; ++i)
        reports.push_back(reportRejection(&source, first.value(), &answers));
    for (QCoro::Task<> &report : reports)
        test::await(std::move(report));
    ASSERT_EQ(answers.size(), 3u);
    ASSERT_TRUE(answers.front().ok()) << answers.front().error().message().toStdString();
    const QString renewed = answers.front().value();
    EXPECT_NE(renewed, first.value());
    for (const auto &answer : answers) {
        ASSERT_TRUE(answer.ok());
        EXPECT_EQ(answer.value(), renewed);
    }
    EXPECT_EQ(f.memory->saves, savesBefore + 1);
    EXPECT_EQ(f.memory->stored->accessToken, renewed);
    EXPECT_EQ(server->requestsTo(tokenPath, int(grantsBefore) + 1).size(), grantsBefore + 1);

    // The retry with the renewed token is answered.
    const auto retried = test::await(f.store->apiClient().components(3, renewed));
    ASSERT_TRUE(retried.ok()) << retried.error().message().toStdString();
    EXPECT_EQ(retried.value().size(), 2);

    // A late report of the replaced token gets the current one without renewing again.
    const auto late = test::await(source.renewAfterRejection(first.value()));
    ASSERT_TRUE(late.ok());
    EXPECT_EQ(late.value(), renewed);
    EXPECT_EQ(f.memory->saves, savesBefore + 1);
    const auto current = test::await(source.token());
    ASSERT_TRUE(current.ok());
    EXPECT_EQ(current.value(), renewed);
    EXPECT_EQ(f.store->phase(), AuthenticationStore::Phase::signedIn);
}

TEST(AccessTokenSource, SignedOutOrWithoutItsStoreThereIsNoTokenAndNoRenewal)
{
    SourceSession f(std::make_unique<ScriptedBrowser>(sourceScheme, QString()), QStringLiteral("127.0.0.1:9"));
    test::await(f.store->restoreSession());
    ASSERT_EQ(f.store->phase(), AuthenticationStore::Phase::signedOut);
    auto source = std::make_unique<AccessTokenSource>(*f.store);
    const auto token = test::await(source->token());
    ASSERT_FALSE(token.ok());
    EXPECT_TRUE(isKindOf(token.error(), VarnelAuthenticationError::Kind::unauthenticated));
    const auto renewal = test::await(source->renewAfterRejection(QStringLiteral("anything")));
    ASSERT_FALSE(renewal.ok());
    EXPECT_TRUE(isKindOf(renewal.error(), VarnelAuthenticationError::Kind::unauthenticated));
    EXPECT_EQ(f.memory->saves, 0);
    EXPECT_EQ(f.platform.refreshGrants(), 0);

    // The store goes first (the app's order at exit): the source answers as signed out.
    f.store.reset();
    const auto orphan = test::await(source->token());
    ASSERT_FALSE(orphan.ok());
    EXPECT_TRUE(isKindOf(orphan.error(), VarnelAuthenticationError::Kind::unauthenticated));
}
