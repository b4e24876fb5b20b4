// The whole sign-in against a real OpenID Connect server (tools/oidc, oidc-provider) and the real
// Secret Service: browser pages, callback hand-over, code exchange, keyring, refresh, revocation
// and logout. Run under tools/with-test-session.sh after `npm ci` in tools/oidc; without either
// the tests skip with their reason.

#include "OidcTestServer.h"
#include "QtPrinters.h"
#include "ScriptedBrowser.h"
#include "account/AuthorizationCallback.h"
#include "account/KeychainTokenStore.h"
#include "account/SignInCallbackRelay.h"
#include "account/VarnelOAuthHTTPClient.h"
#include "account/VarnelWebAuthenticationSession.h"
#include "core/HttpClient.h"
#include "support/Await.h"
#include "support/MissingPeer.h"
#include "support/TestCertificates.h"

#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

using namespace account;
using accounttest::OidcTestServer;
using accounttest::ScriptedBrowser;

namespace {

const QString scheme = QStringLiteral("example.varnel.study");
const QString realm = QStringLiteral("/realms/VarnelC5/protocol/openid-connect/");

// One server process serves the whole suite, while the relay, browser, session and client are new
// for each test. The server's request log therefore spans tests: an exact count of revoke or
// logout requests holds only while a single test makes them.
class SignInFlowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        QString whyNot;
        // Held as a raw pointer until TearDownTestSuite() deletes it, which also stops the child
        // process. On failure it is null and s_whyNot carries the reason to SetUp().
        s_server = OidcTestServer::start(scheme + QStringLiteral(":/oauth/callback"), &whyNot).release();
        s_whyNot = whyNot;
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }

    void SetUp() override
    {
        if (!s_server)
            VARNEL_MISSING_PEER(s_whyNot.toStdString());
        http.addTrustedAuthorities(test::TestCertificates::instance().authorities());
        // The relay must listen before a browser walk ends, since the callback is sent to its
        // socket. The connection below passes it on to the session that browse() waits for.
        ASSERT_TRUE(relay.listen());
        QObject::connect(
            &relay, &SignInCallbackRelay::callbackReceived, &session, &VarnelWebAuthenticationSession::deliverCallback);
    }

    // One interactive sign-in up to the callback's code, as the session store does it.
    struct Attempt
    {
        PKCEParameters pkce;
        core::Result<QUrl, AccountError> callback;
    };
    // Each call makes new random PKCE values, builds the URL from them and waits for a callback or
    // an error. The values are returned too, because the tests need the state to check the
    // callback and the verifier to redeem the code.
    Attempt browse(BrowserSession kind = BrowserSession::Ephemeral)
    {
        const auto pkce = PKCEParameters::create(*randomBytes(64), *randomBytes(32));
        const auto url = client.authorizationURL(*pkce, LoginPrompt::Forced);
        return {*pkce, test::await(session.authorize(*url, client.configuration().callbackScheme(), kind))};
    }

    // The verifier is a parameter so that a test can pass a wrong one, and now is passed in so
    // that expiry times can be compared exactly.
    core::Result<OAuthTokenSet, AccountError> exchange(
        const QString &code, const QString &verifier, const QDateTime &now)
    {
        return test::await(client.tokenRequest(client.authorizationCodeForm(code, verifier), now));
    }

    static inline OidcTestServer *s_server = nullptr;
    static inline QString s_whyNot;

    // The order of these members matters: the relay needs the folder, the browser needs the
    // relay's socket path, and the session takes ownership of the browser, leaving the raw pointer
    // for reading failure().
    QTemporaryDir folder;
    SignInCallbackRelay relay {folder.filePath(QStringLiteral("signin"))};
    ScriptedBrowser *browser = new ScriptedBrowser(scheme, relay.socketPath());
    VarnelWebAuthenticationSession session {std::unique_ptr<BrowserLauncher>(browser)};
    core::HttpClient http;
    // Built before SetUp() can skip, so a missing server has to give an empty host here instead of
    // a null dereference.
    VarnelOAuthHTTPClient client {
        OAuthConfiguration::forSignInHost(s_server ? s_server->hostAndPort() : QString(), scheme), &http};
};

} // namespace

// Follows one sign-in through its life: storage, refresh, revocation, logout and removal. Later
// stages use the tokens of earlier ones, hence the fatal checks before values are unwrapped.
TEST_F(SignInFlowTest, SignsInKeepsTheTokensAndEndsTheSession)
{
    // Checked here and not in SetUp(), because only this test uses the keyring.
    if (!KeychainTokenStore::isSecretServiceReachable())
        VARNEL_MISSING_PEER("no Secret Service on the session bus; run under tools/with-test-session.sh");

    const Attempt attempt = browse();
    ASSERT_TRUE(attempt.callback.ok()) << attempt.callback.error().message().toStdString() << " "
                                       << browser->failure().toStdString();
    const auto code = authorizationCodeFromCallback(*attempt.callback, attempt.pkce.state);
    ASSERT_TRUE(code.ok()) << code.error().message().toStdString();

    const QDateTime signInTime = QDateTime::currentDateTimeUtc();
    const auto tokens = exchange(*code, attempt.pkce.verifier, signInTime);
    ASSERT_TRUE(tokens.ok()) << tokens.error().message().toStdString();
    EXPECT_FALSE(tokens->accessToken.isEmpty());
    EXPECT_EQ(tokens->tokenType, u"Bearer");
    // The lifetime counts from the time passed in, not from the clock when the answer arrives: a
    // sign-in at 10:00:00 must expire at exactly 10:10:00.
    EXPECT_EQ(tokens->expiresAt, signInTime.addSecs(600));
    ASSERT_TRUE(tokens->refreshToken.has_value());
    ASSERT_TRUE(tokens->idToken.has_value());

    // A random service name keeps this run apart from other runs and from real entries in the same
    // keyring.
    KeychainTokenStore store(QStringLiteral("example.varnel.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces)
            + QStringLiteral(".oauth"),
        QStringLiteral("varnel-ios"));
    ASSERT_TRUE(test::await(store.save(*tokens)).ok());
    const auto stored = test::await(store.load());
    // Loading can succeed and still find nothing, so both layers are checked; the double
    // dereference then unwraps the result and the optional.
    ASSERT_TRUE(stored.ok() && stored->has_value());
    EXPECT_EQ(**stored, *tokens);

    // Refresh with the stored refresh token; the server rotates it.
    const QDateTime refreshTime = QDateTime::currentDateTimeUtc();
    const auto refreshed = test::await(client.refresh(*(*stored)->refreshToken, refreshTime));
    ASSERT_TRUE(refreshed.ok()) << refreshed.error().message().toStdString();
    EXPECT_NE(refreshed->accessToken, tokens->accessToken);
    EXPECT_EQ(refreshed->expiresAt, refreshTime.addSecs(600));
    ASSERT_TRUE(refreshed->refreshToken.has_value());
    // The first refresh token was used up by the call above, so presenting it again must fail.
    const auto stale = test::await(client.refresh(*tokens->refreshToken, refreshTime));
    ASSERT_FALSE(stale.ok());
    EXPECT_EQ(
        stale.error().as<VarnelAuthenticationError>()->kind(), VarnelAuthenticationError::Kind::tokenExchangeFailed);
    ASSERT_TRUE(test::await(store.save(*refreshed)).ok());

    // Sign-out: revoke the refresh token, end the session at the provider, forget the tokens.
    test::await(client.revoke(*refreshed->refreshToken));
    // The test does not look at what revoke() returns; the server's log shows that the request
    // arrived. The 1 makes requestsTo() wait for a line that may come late.
    EXPECT_EQ(s_server->requestsTo(realm + u"revoke", 1).size(), 1);
    const auto revoked = test::await(client.refresh(*refreshed->refreshToken, refreshTime));
    ASSERT_FALSE(revoked.ok());
    // The whole error is compared, so both the server's description and its error code have to
    // reach the caller unchanged.
    EXPECT_EQ(revoked.error(),
        AccountError(
            VarnelAuthenticationError::tokenExchangeFailed(u"grant request is invalid"_qs, u"invalid_grant"_qs)));

    test::await(client.endSession(*tokens->idToken));
    const auto logouts = s_server->requestsTo(realm + u"logout", 1);
    ASSERT_EQ(logouts.size(), 1);
    EXPECT_EQ(logouts[0].method, u"GET");
    EXPECT_EQ(logouts[0].status, 200); // the hint and the client were accepted

    ASSERT_TRUE(test::await(store.remove()).ok());
    EXPECT_FALSE(test::await(store.load())->has_value());
}

TEST_F(SignInFlowTest, ACodeUsedTwiceIsRefusedAndTakesItsTokensWithIt)
{
    const Attempt attempt = browse();
    ASSERT_TRUE(attempt.callback.ok()) << browser->failure().toStdString();
    const auto code = authorizationCodeFromCallback(*attempt.callback, attempt.pkce.state);
    ASSERT_TRUE(code.ok());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto tokens = exchange(*code, attempt.pkce.verifier, now);
    ASSERT_TRUE(tokens.ok() && tokens->refreshToken);

    // Same code and same verifier as before, so reuse is the only difference between the two
    // requests.
    const auto again = exchange(*code, attempt.pkce.verifier, now);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error(),
        AccountError(
            VarnelAuthenticationError::tokenExchangeFailed(u"grant request is invalid"_qs, u"invalid_grant"_qs)));
    // The server treats a replayed code as an attack and revokes what the code gave.
    const auto refreshed = test::await(client.refresh(*tokens->refreshToken, now));
    ASSERT_FALSE(refreshed.ok());
    EXPECT_EQ(refreshed.error().as<VarnelAuthenticationError>()->kind(),
        VarnelAuthenticationError::Kind::tokenExchangeFailed);
}

TEST_F(SignInFlowTest, AWrongVerifierIsRefusedWithTheServersReason)
{
    const Attempt attempt = browse(BrowserSession::Shared);
    ASSERT_TRUE(attempt.callback.ok()) << browser->failure().toStdString();
    const auto code = authorizationCodeFromCallback(*attempt.callback, attempt.pkce.state);
    ASSERT_TRUE(code.ok());
    // The server holds the challenge made from the attempt's own verifier, so one from unrelated
    // random bytes cannot match it.
    const auto other = PKCEParameters::create(*randomBytes(64), *randomBytes(32));
    const auto tokens = exchange(*code, other->verifier, QDateTime::currentDateTimeUtc());
    ASSERT_FALSE(tokens.ok());
    const auto *error = tokens.error().as<VarnelAuthenticationError>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->kind(), VarnelAuthenticationError::Kind::tokenExchangeFailed);
    ASSERT_TRUE(error->serverMessage().has_value());
    // The verifier is a secret of the attempt and must not end up in text that may be shown or
    // logged.
    EXPECT_FALSE(error->message().contains(other->verifier));
}

TEST_F(SignInFlowTest, ACallbackForAnotherAttemptFailsTheStateCheck)
{
    const Attempt attempt = browse();
    ASSERT_TRUE(attempt.callback.ok()) << browser->failure().toStdString();
    // The callback is genuine and only the expected state differs, so the failure must come from
    // the state comparison, before any code is exchanged.
    const auto code = authorizationCodeFromCallback(*attempt.callback, u"state-of-another-attempt"_qs);
    EXPECT_EQ(code.error(), VarnelAuthenticationError::stateMismatch());
}

TEST_F(SignInFlowTest, TheLearnerCanCancelWhileThePageIsOpen)
{
    auto *idle = new ScriptedBrowser(scheme, relay.socketPath(), ScriptedBrowser::Behaviour::StayOnPage);
    // A session of its own, not connected to the relay, with a browser that delivers nothing, so
    // no callback can end the wait before cancel() does.
    VarnelWebAuthenticationSession waiting {std::unique_ptr<BrowserLauncher>(idle)};
    const auto pkce = PKCEParameters::create(*randomBytes(64), *randomBytes(32));
    // The task is kept and not awaited at once, so that cancel() can come while it is pending. The
    // browser must be opened before authorize() first suspends, since opened() is read without
    // waiting.
    auto task
        = waiting.authorize(*client.authorizationURL(*pkce, LoginPrompt::IfNeeded), scheme, BrowserSession::Shared);
    EXPECT_EQ(idle->opened(), 1);
    waiting.cancel();
    const auto outcome = test::await(std::move(task));
    ASSERT_FALSE(outcome.ok());
    EXPECT_TRUE(outcome.error().isCanceledLogin());
}
