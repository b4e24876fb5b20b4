// The session against the demo platform a newcomer signs in to: the OpenID Connect server of
// tools/oidc issues the tokens, the demo platform's learner API accepts only tokens that server
// still holds active (asked by token introspection), and the tokens live in the real keyring.
// Restore across restarts, renewal of an expired token, a revoked refresh token ending the session
// and a restore while the platform cannot be reached.

#include "OidcTestServer.h"
#include "ScriptedBrowser.h"
#include "account/AuthenticationStore.h"
#include "account/KeychainTokenStore.h"
#include "account/SignInCallbackRelay.h"
#include "account/VarnelWebAuthenticationSession.h"
#include "core/HttpClient.h"
#include "demo-platform/DemoPlatformServer.h"
#include "support/Await.h"
#include "support/TestCertificates.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

using namespace account;
using accounttest::OidcTestServer;
using accounttest::ScriptedBrowser;
using Kind = VarnelAuthenticationError::Kind;

namespace {

const QString demoScheme = QStringLiteral("example.varnel.study");
const QString tokenEndpoint = QStringLiteral("/realms/VarnelC5/protocol/openid-connect/token");

bool isSessionExpired(const AccountError &error)
{
    const auto *varnel = error.as<VarnelAuthenticationError>();
    return varnel && varnel->kind() == Kind::sessionExpired;
}

// The two servers, the keyring item and the HTTP client of one test; `whyNot` says what is missing.
class DemoSession
{
public:
    DemoSession()
    {
        const QString secretPath = m_folder.filePath(QStringLiteral("introspection-secret"));
        QFile secret(secretPath);
        QByteArray bytes(32, '\0');
        QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
        if (!secret.open(QIODevice::WriteOnly) || secret.write(bytes.toHex()) != 64 || !secret.flush()) {
            whyNot = QStringLiteral("cannot write the introspection secret");
            return;
        }
        secret.close();
        m_oidc = OidcTestServer::start(demoScheme + QStringLiteral(":/oauth/callback"), &whyNot, secretPath);
        if (!m_oidc)
            return;
        KeychainTokenStore probe(QStringLiteral("varnel-probe"), QStringLiteral("probe"));
        if (!test::await(probe.load()).ok()) {
            whyNot = QStringLiteral("no Secret Service here (run under tools/with-test-session.sh)");
            return;
        }
        demo::DemoCatalogueSettings settings;
        settings.lernitCount = 40;
        settings.courseCount = 4;
        demo::DemoSignInService signIn;
        signIn.host = m_oidc->hostAndPort();
        signIn.authorityPath = test::TestCertificates::instance().authorityPath();
        signIn.clientSecret = QString::fromLatin1(bytes.toHex());
        platform = std::make_unique<demo::DemoPlatformServer>(
            m_folder.filePath(QStringLiteral("demo-ca")), settings, demo::DemoFaults {}, 0, signIn);
        if (!platform->isListening()) {
            whyNot = QStringLiteral("the demo platform did not start: ") + platform->errorString();
            return;
        }
        http.addTrustedAuthorities(
            test::TestCertificates::instance().authorities() + QSslCertificate::fromPath(platform->authorityPath()));
        m_relay = std::make_unique<SignInCallbackRelay>(m_folder.filePath(QStringLiteral("signin")));
        if (!m_relay->listen())
            whyNot = QStringLiteral("the sign-in relay cannot listen");
    }

    bool ready() const { return whyNot.isEmpty(); }
    QUrl apiRoot() const { return QUrl(platform->origin() + QStringLiteral("/api/v1")); }
    AuthenticatedAPIClient apiClient() { return AuthenticatedAPIClient(apiRoot(), &http); }
    OidcTestServer &oidc() { return *m_oidc; }
    KeychainTokenStore item() const { return KeychainTokenStore(m_service, QStringLiteral("varnel-ios")); }

    // A store as the app builds it after each start; with a browser that signs in when asked.
    std::unique_ptr<AuthenticationStore> store(bool withBrowser)
    {
        std::unique_ptr<VarnelWebAuthenticationSession> web;
        if (withBrowser) {
            web = std::make_unique<VarnelWebAuthenticationSession>(
                std::make_unique<ScriptedBrowser>(demoScheme, m_relay->socketPath()));
            QObject::connect(m_relay.get(), &SignInCallbackRelay::callbackReceived, web.get(),
                &VarnelWebAuthenticationSession::deliverCallback);
        } else {
            web = std::make_unique<VarnelWebAuthenticationSession>();
        }
        return std::make_unique<AuthenticationStore>(
            std::make_unique<KeychainTokenStore>(m_service, QStringLiteral("varnel-ios")),
            VarnelOAuthHTTPClient(OAuthConfiguration::forSignInHost(m_oidc->hostAndPort(), demoScheme), &http),
            apiClient(), std::move(web));
    }

    // The saved token set, after the store's queued keyring operations have run.
    std::optional<OAuthTokenSet> saved(AuthenticationStore *store = nullptr)
    {
        if (store)
            core::discardResult(
                test::await(store->tokenStore()->load()), "this load only waits for the queued removal");
        KeychainTokenStore reader = item();
        auto loaded = test::await(reader.load());
        return loaded.ok() ? loaded.value() : std::nullopt;
    }

    QString whyNot;
    std::unique_ptr<demo::DemoPlatformServer> platform;
    core::HttpClient http;

private:
    QTemporaryDir m_folder;
    std::unique_ptr<OidcTestServer> m_oidc;
    std::unique_ptr<SignInCallbackRelay> m_relay;
    QString m_service = QStringLiteral("varnel-demo-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
};

#define REQUIRE_DEMO_SESSION(session)                                                                                  \
    do {                                                                                                               \
        if (!(session).ready()) {                                                                                      \
            if (qEnvironmentVariable("CI") == QStringLiteral("true"))                                                  \
                FAIL() << "missing peer under CI: " << (session).whyNot.toStdString();                                 \
            GTEST_SKIP() << (session).whyNot.toStdString();                                                            \
        }                                                                                                              \
    } while (false)

} // namespace

TEST(DemoSession, TheLearnerAPIAcceptsOnlyLiveAccessTokensOfTheSignInService)
{
    DemoSession demo;
    REQUIRE_DEMO_SESSION(demo);
    AuthenticatedAPIClient api = demo.apiClient();
    const auto forged = test::await(api.currentUser(QStringLiteral("made-up-token")));
    ASSERT_FALSE(forged.ok());
    EXPECT_TRUE(isSessionExpired(forged.error())) << forged.error().description().toStdString();

    auto store = demo.store(true);
    test::await(store->restoreSession());
    EXPECT_EQ(store->phase(), AuthenticationStore::Phase::signedOut);
    test::await(store->signIn(AccountChoice::Current));
    ASSERT_EQ(store->phase(), AuthenticationStore::Phase::signedIn)
        << store->errorMessage().value_or(QString()).toStdString();
    ASSERT_TRUE(store->user().has_value());
    EXPECT_EQ(store->user()->id, QStringLiteral("learner"));
    EXPECT_EQ(store->user()->displayName(), QStringLiteral("Dav Direreru"));
    EXPECT_EQ(store->enrolledLernits().size(), 6);
    EXPECT_EQ(store->enrolledLernitIDs().size(), 6);
    EXPECT_EQ(store->enrolledCourses().size(), 2);
    ASSERT_TRUE(store->certificateForLernit(1001).has_value());
    EXPECT_TRUE(store->certificateForLernit(1001)->passed);
    ASSERT_TRUE(store->certificateForLernit(1003).has_value());
    EXPECT_FALSE(store->certificateForLernit(1003)->passed);
    EXPECT_FALSE(store->certificateForLernit(1004).has_value());
    EXPECT_TRUE(store->certificateForCourse(501).has_value());
    const auto components = test::await(store->components(1001));
    ASSERT_TRUE(components.ok()) << components.error().description().toStdString();
    EXPECT_EQ(components.value().size(), 2);

    const std::optional<OAuthTokenSet> tokens = demo.saved(store.get());
    ASSERT_TRUE(tokens.has_value());
    ASSERT_TRUE(tokens->refreshToken.has_value());
    // A refresh token is no access token, even a live one.
    const auto refreshAsBearer = test::await(api.currentUser(*tokens->refreshToken));
    ASSERT_FALSE(refreshAsBearer.ok());
    EXPECT_TRUE(isSessionExpired(refreshAsBearer.error()));
    EXPECT_TRUE(test::await(api.currentUser(tokens->accessToken)).ok());

    // Signing out revokes the refresh token and with it the grant: the access token stops working
    // at once, although its own lifetime has not run out.
    test::await(store->signOut());
    ASSERT_GE(demo.oidc().requestsTo(QStringLiteral("/realms/VarnelC5/protocol/openid-connect/revoke"), 1).size(), 1);
    const auto afterSignOut = test::await(api.currentUser(tokens->accessToken));
    ASSERT_FALSE(afterSignOut.ok());
    EXPECT_TRUE(isSessionExpired(afterSignOut.error()));
    EXPECT_FALSE(demo.saved(store.get()).has_value());
}

TEST(DemoSession, RestoresAcrossRestartsRenewsAnExpiredTokenAndARevokedRefreshTokenEndsIt)
{
    DemoSession demo;
    REQUIRE_DEMO_SESSION(demo);
    {
        auto first = demo.store(true);
        test::await(first->restoreSession());
        test::await(first->signIn(AccountChoice::Current));
        ASSERT_EQ(first->phase(), AuthenticationStore::Phase::signedIn);
        ASSERT_FALSE(first->sessionIsMemoryOnly());
        ASSERT_TRUE(demo.saved(first.get()).has_value());
    }

    // Next start: the saved session comes back with the account.
    {
        auto second = demo.store(false);
        test::await(second->restoreSession());
        EXPECT_EQ(second->phase(), AuthenticationStore::Phase::signedIn);
        ASSERT_TRUE(second->user().has_value());
        EXPECT_EQ(second->enrolledCourses().size(), 2);
    }

    // An expired access token is renewed at the server before the platform is asked.
    std::optional<OAuthTokenSet> expired = demo.saved();
    ASSERT_TRUE(expired.has_value());
    expired->expiresAt = QDateTime::currentDateTimeUtc().addSecs(-5);
    KeychainTokenStore item = demo.item();
    ASSERT_TRUE(test::await(item.save(*expired)).ok());
    const qsizetype grantsBefore = demo.oidc().requestsTo(tokenEndpoint).size();
    std::optional<OAuthTokenSet> renewed;
    {
        auto third = demo.store(false);
        test::await(third->restoreSession());
        EXPECT_EQ(third->phase(), AuthenticationStore::Phase::signedIn);
        EXPECT_EQ(demo.oidc().requestsTo(tokenEndpoint, int(grantsBefore) + 1).size(), grantsBefore + 1);
        renewed = demo.saved(third.get());
        ASSERT_TRUE(renewed.has_value());
        EXPECT_NE(renewed->accessToken, expired->accessToken);
        EXPECT_GT(renewed->expiresAt, QDateTime::currentDateTimeUtc().addSecs(60));
        // The token it hands out is one the platform accepts.
        const auto token = test::await(third->validAccessToken());
        ASSERT_TRUE(token.ok());
        EXPECT_TRUE(test::await(demo.apiClient().currentUser(token.value())).ok());
        test::await(third->signOut());
        EXPECT_FALSE(demo.saved(third.get()).has_value());
    }

    // The revoked refresh token, put back as if another copy had survived, ends the session on the
    // next start, silently, and the item is gone.
    renewed->expiresAt = QDateTime::currentDateTimeUtc().addSecs(-5);
    ASSERT_TRUE(test::await(item.save(*renewed)).ok());
    {
        auto fourth = demo.store(false);
        test::await(fourth->restoreSession());
        EXPECT_EQ(fourth->phase(), AuthenticationStore::Phase::signedOut);
        EXPECT_FALSE(fourth->errorMessage().has_value());
        EXPECT_FALSE(fourth->user().has_value());
        EXPECT_FALSE(demo.saved(fourth.get()).has_value());
    }
}

TEST(DemoSession, ARevokedRefreshTokenEndsARunningSessionForTheCallerThatNeedsARenewal)
{
    DemoSession demo;
    REQUIRE_DEMO_SESSION(demo);
    auto store = demo.store(true);
    test::await(store->restoreSession());
    test::await(store->signIn(AccountChoice::Current));
    ASSERT_EQ(store->phase(), AuthenticationStore::Phase::signedIn);
    const std::optional<OAuthTokenSet> tokens = demo.saved(store.get());
    ASSERT_TRUE(tokens.has_value() && tokens->refreshToken.has_value());

    // Another device's sign-out revokes the refresh token; this store learns of it at its next
    // renewal, which its clock makes due now.
    test::await(store->oauthClient().revoke(*tokens->refreshToken));
    store->setClock([] { return QDateTime::currentDateTimeUtc().addSecs(3600); });
    const auto token = test::await(store->validAccessToken());
    ASSERT_FALSE(token.ok());
    EXPECT_TRUE(isSessionExpired(token.error()));
    EXPECT_EQ(store->phase(), AuthenticationStore::Phase::signedOut);
    EXPECT_FALSE(store->errorMessage().has_value());
    EXPECT_FALSE(demo.saved(store.get()).has_value());
}

TEST(DemoSession, ARestoreWhileThePlatformCannotBeReachedEndsSignedOutWithoutAMessage)
{
    DemoSession demo;
    REQUIRE_DEMO_SESSION(demo);
    {
        auto first = demo.store(true);
        test::await(first->restoreSession());
        test::await(first->signIn(AccountChoice::Current));
        ASSERT_EQ(first->phase(), AuthenticationStore::Phase::signedIn);
        ASSERT_TRUE(demo.saved(first.get()).has_value());
    }
    // The platform goes away (no network): the next start cannot load the account.
    demo.platform->stop();
    auto second = demo.store(false);
    test::await(second->restoreSession());
    EXPECT_EQ(second->phase(), AuthenticationStore::Phase::signedOut);
    EXPECT_FALSE(second->errorMessage().has_value());
    EXPECT_FALSE(second->user().has_value());
    EXPECT_FALSE(demo.saved(second.get()).has_value());
}
