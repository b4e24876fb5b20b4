// The session store's restore and sign-in: the restore against a token store in memory (its
// keyring counterpart has its own tests), the sign-in through the real browser hand-over and code
// exchange against the OpenID Connect server of tools/oidc (skipped with its reason when that
// server cannot start).

#include "account/AuthenticationStore.h"

#include "OidcTestServer.h"
#include "ScriptedBrowser.h"
#include "account/SignInCallbackRelay.h"
#include "account/VarnelWebAuthenticationSession.h"
#include "core/HttpClient.h"
#include "support/Await.h"
#include "support/MissingPeer.h"
#include "support/TestCertificates.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace account;
using accounttest::OidcTestServer;
using accounttest::ScriptedBrowser;

namespace {

const QString scheme = QStringLiteral("example.varnel.study");

// Keeps the token set in memory; can be told to fail its reads.
class MemoryTokenStore : public OAuthTokenPersisting
{
public:
    std::optional<OAuthTokenSet> stored;
    bool failLoads = false;
    int saves = 0;

    QCoro::Task<core::Result<std::optional<OAuthTokenSet>, AccountError>> load() override
    {
        if (failLoads)
            co_return core::fail(AccountError(KeychainTokenStoreError::keyringUnavailable()));
        co_return stored;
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

OAuthTokenSet someTokens()
{
    OAuthTokenSet tokens;
    tokens.accessToken = QStringLiteral("access");
    tokens.refreshToken = QStringLiteral("refresh");
    tokens.tokenType = QStringLiteral("Bearer");
    tokens.expiresAt = QDateTime::currentDateTimeUtc().addSecs(600);
    return tokens;
}

struct Fixture
{
    explicit Fixture(std::unique_ptr<BrowserLauncher> launcher = nullptr,
        OAuthConfiguration configuration = OAuthConfiguration::standard())
    {
        auto tokens = std::make_unique<MemoryTokenStore>();
        memory = tokens.get();
        auto web = launcher ? std::make_unique<VarnelWebAuthenticationSession>(std::move(launcher))
                            : std::make_unique<VarnelWebAuthenticationSession>();
        session = web.get();
        store = std::make_unique<AuthenticationStore>(std::move(tokens), VarnelOAuthHTTPClient(configuration, &http),
            AuthenticatedAPIClient(QUrl(QStringLiteral("https://varnel.example/api/v1")), &http), std::move(web));
    }

    core::HttpClient http;
    MemoryTokenStore *memory = nullptr;
    VarnelWebAuthenticationSession *session = nullptr;
    std::unique_ptr<AuthenticationStore> store;
};

// Opens nothing; the attempt waits until cancelled.
class NoBrowser : public BrowserLauncher
{
public:
    bool open(const QUrl &, BrowserSession) override { return true; }
};

} // namespace

TEST(AuthenticationStore, StartsRestoringWithNothing)
{
    Fixture f;
    EXPECT_EQ(f.store->phase(), AuthenticationStore::Phase::restoring);
    EXPECT_FALSE(f.store->user().has_value());
    EXPECT_FALSE(f.store->errorMessage().has_value());
    EXPECT_FALSE(f.store->isRefreshingAccount());
    EXPECT_FALSE(f.store->sessionIsMemoryOnly());
    EXPECT_TRUE(f.store->enrolledLernitIDs().isEmpty());
    EXPECT_TRUE(f.store->enrolledCourses().isEmpty());
    EXPECT_TRUE(f.store->quizURLsForCourse(1).isEmpty());
    EXPECT_FALSE(f.store->nextCourseQuizURL(1).has_value());
    EXPECT_FALSE(f.store->certificateForLernit(1).has_value());
}

TEST(AuthenticationStore, RestoreEndsSignedOutWithoutTokensOrWhenTheStoreFails)
{
    Fixture none;
    test::await(none.store->restoreSession());
    EXPECT_EQ(none.store->phase(), AuthenticationStore::Phase::signedOut);

    Fixture failing;
    failing.memory->failLoads = true;
    test::await(failing.store->restoreSession());
    EXPECT_EQ(failing.store->phase(), AuthenticationStore::Phase::signedOut);
    EXPECT_FALSE(failing.store->errorMessage().has_value());
}

TEST(AuthenticationStore, RestoreWorksOncePerLaunch)
{
    Fixture f;
    f.memory->stored = someTokens();
    QSignalSpy phases(f.store.get(), &AuthenticationStore::phaseChanged);
    test::await(f.store->restoreSession());
    EXPECT_EQ(f.store->phase(), AuthenticationStore::Phase::signedIn);
    f.memory->stored.reset();
    test::await(f.store->restoreSession());
    EXPECT_EQ(f.store->phase(), AuthenticationStore::Phase::signedIn);
    EXPECT_EQ(phases.count(), 1);
}

TEST(AuthenticationStore, CancelledSignInReturnsToTheEarlierPhaseWithoutAMessage)
{
    Fixture f(std::make_unique<NoBrowser>());
    test::await(f.store->restoreSession());
    auto running = f.store->signIn(AccountChoice::Current);
    EXPECT_EQ(f.store->phase(), AuthenticationStore::Phase::signingIn);
    // A second request while one runs does nothing.
    test::await(f.store->signIn(AccountChoice::Current));
    EXPECT_EQ(f.store->phase(), AuthenticationStore::Phase::signingIn);
    QTimer::singleShot(20, f.store.get(), [&f] { f.store->cancelSignIn(); });
    test::await(std::move(running));
    EXPECT_EQ(f.store->phase(), AuthenticationStore::Phase::signedOut);
    EXPECT_FALSE(f.store->errorMessage().has_value());
}

TEST(AuthenticationStore, AFailedSignInSetsTheMessageAndTheNextAttemptClearsIt)
{
    // The page cannot be opened: the web session refuses a non-https authorisation address.
    OAuthConfiguration broken = OAuthConfiguration::standard();
    broken.authorizationURL = QUrl(QStringLiteral("http://insecure.example/auth"));
    Fixture f(std::make_unique<NoBrowser>(), broken);
    test::await(f.store->signIn(AccountChoice::Current));
    EXPECT_EQ(f.store->phase(), AuthenticationStore::Phase::signedOut);
    ASSERT_TRUE(f.store->errorMessage().has_value());
    EXPECT_FALSE(f.store->errorMessage()->isEmpty());

    QSignalSpy messages(f.store.get(), &AuthenticationStore::errorMessageChanged);
    test::await(f.store->signIn(AccountChoice::Current));
    EXPECT_EQ(messages.count(), 2); // cleared when the attempt started, set again when it failed
    EXPECT_TRUE(f.store->errorMessage().has_value());
}

TEST(AuthenticationStore, SignsInThroughTheBrowserAndSavesTheTokens)
{
    QString whyNot;
    const std::unique_ptr<OidcTestServer> server
        = OidcTestServer::start(scheme + QStringLiteral(":/oauth/callback"), &whyNot);
    if (!server)
        VARNEL_MISSING_PEER(whyNot.toStdString());
    QTemporaryDir folder;
    SignInCallbackRelay relay(folder.filePath(QStringLiteral("signin")));
    ASSERT_TRUE(relay.listen());
    auto *browser = new ScriptedBrowser(scheme, relay.socketPath());
    Fixture f(
        std::unique_ptr<BrowserLauncher>(browser), OAuthConfiguration::forSignInHost(server->hostAndPort(), scheme));
    f.http.addTrustedAuthorities(test::TestCertificates::instance().authorities());
    QObject::connect(
        &relay, &SignInCallbackRelay::callbackReceived, f.session, &VarnelWebAuthenticationSession::deliverCallback);

    test::await(f.store->restoreSession());
    test::await(f.store->signIn(AccountChoice::Different));
    EXPECT_EQ(f.store->phase(), AuthenticationStore::Phase::signedIn) << browser->failure().toStdString();
    EXPECT_FALSE(f.store->errorMessage().has_value()) << f.store->errorMessage().value_or(QString()).toStdString();
    ASSERT_TRUE(f.memory->stored.has_value());
    EXPECT_FALSE(f.memory->stored->accessToken.isEmpty());
    EXPECT_FALSE(f.store->sessionIsMemoryOnly());
}
