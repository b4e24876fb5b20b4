// The session against the demo platform a newcomer signs in to: the OpenID Connect server of
// tools/oidc issues the tokens, the demo platform's learner API accepts only tokens that server
// still holds active (asked by token introspection), and the tokens live in the real keyring.
// Restore across restarts, renewal of an expired token, a revoked refresh token ending the session
// and a restore while the platform cannot be reached.

#include "DemoSession.h"

#include "support/Await.h"

#include <gtest/gtest.h>

using namespace account;
using accounttest::DemoSession;
using Kind = VarnelAuthenticationError::Kind;

namespace {

const QString tokenEndpoint = QStringLiteral("/realms/VarnelC5/protocol/openid-connect/token");

bool isSessionExpired(const AccountError &error)
{
    const auto *varnel = error.as<VarnelAuthenticationError>();
    return varnel && varnel->kind() == Kind::sessionExpired;
}

} // namespace

TEST(DemoSession, TheLearnerAPIAcceptsOnlyLiveAccessTokensOfTheSignInService)
{
    DemoSession demo;
    VARNEL_REQUIRE_DEMO_SESSION(demo);
    AuthenticatedAPIClient api = demo.apiClient();
    const auto forged = test::await(api.currentUser(QStringLiteral("made-up-token")));
    ASSERT_FALSE(forged.ok());
    EXPECT_TRUE(isSessionExpired(forged.error())) << forged.error().message().toStdString();

    auto store = demo.store(DemoSession::Browser::SignsIn);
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
    ASSERT_TRUE(components.ok()) << components.error().message().toStdString();
    EXPECT_EQ(components.value().size(), 3); // slides, handout and scanned notes; no video without a media folder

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
    VARNEL_REQUIRE_DEMO_SESSION(demo);
    {
        auto first = demo.store(DemoSession::Browser::SignsIn);
        test::await(first->restoreSession());
        test::await(first->signIn(AccountChoice::Current));
        ASSERT_EQ(first->phase(), AuthenticationStore::Phase::signedIn);
        ASSERT_FALSE(first->sessionIsMemoryOnly());
        ASSERT_TRUE(demo.saved(first.get()).has_value());
    }

    // Next start: the saved session comes back with the account.
    {
        auto second = demo.store(DemoSession::Browser::None);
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
        auto third = demo.store(DemoSession::Browser::None);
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
        auto fourth = demo.store(DemoSession::Browser::None);
        test::await(fourth->restoreSession());
        EXPECT_EQ(fourth->phase(), AuthenticationStore::Phase::signedOut);
        // Never a silent sign-out: the learner is told why.
        EXPECT_EQ(fourth->errorMessage(), VarnelAuthenticationError::sessionExpired().message());
        EXPECT_FALSE(fourth->user().has_value());
        EXPECT_FALSE(demo.saved(fourth.get()).has_value());
    }
}

TEST(DemoSession, ARevokedRefreshTokenEndsARunningSessionForTheCallerThatNeedsARenewal)
{
    DemoSession demo;
    VARNEL_REQUIRE_DEMO_SESSION(demo);
    auto store = demo.store(DemoSession::Browser::SignsIn);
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
    EXPECT_EQ(store->errorMessage(), VarnelAuthenticationError::sessionExpired().message());
    EXPECT_FALSE(demo.saved(store.get()).has_value());
}

TEST(DemoSession, ARestoreWhileThePlatformCannotBeReachedKeepsTheSessionOffline)
{
    DemoSession demo;
    VARNEL_REQUIRE_DEMO_SESSION(demo);
    {
        auto first = demo.store(DemoSession::Browser::SignsIn);
        test::await(first->restoreSession());
        test::await(first->signIn(AccountChoice::Current));
        ASSERT_EQ(first->phase(), AuthenticationStore::Phase::signedIn);
        ASSERT_TRUE(demo.saved(first.get()).has_value());
    }
    // The platform goes away (no network): the next start cannot load the account.
    demo.stopPlatform();
    auto second = demo.store(DemoSession::Browser::None);
    test::await(second->restoreSession());
    EXPECT_EQ(second->phase(), AuthenticationStore::Phase::signedIn);
    EXPECT_TRUE(second->isOffline());
    ASSERT_TRUE(second->errorMessage().has_value());
    EXPECT_TRUE(second->errorMessage()->startsWith(QStringLiteral("Your account is offline for now.")));
    EXPECT_FALSE(second->user().has_value());
    EXPECT_TRUE(demo.saved(second.get()).has_value());
}
