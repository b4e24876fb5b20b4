// The session store: restore, renewal, account load, sign-out and reset against a token store in
// memory (its keyring counterpart has its own tests) and the learner API and token endpoint of an
// in-process HTTPS platform; the sign-in through the real browser hand-over and code exchange
// against the OpenID Connect server of tools/oidc (skipped with its reason when that server cannot
// start).

#include "account/AuthenticationStore.h"

#include "LearnerPlatform.h"
#include "OidcTestServer.h"
#include "ScriptedBrowser.h"
#include "account/KeychainTokenStore.h"
#include "account/SignInCallbackRelay.h"
#include "account/SystemBrowserLauncher.h"
#include "account/VarnelWebAuthenticationSession.h"
#include "core/HttpClient.h"
#include "core/TransportErrorText.h"
#include "support/Await.h"
#include "support/MissingPeer.h"
#include "support/TestCertificates.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>

using namespace account;
using accounttest::LearnerPlatform;
using accounttest::OidcTestServer;
using accounttest::ScriptedBrowser;

namespace {

// The OAuth configuration, the scripted browser and, with ":/oauth/callback" appended, the OpenID
// Connect server all take this one value, so the redirect address the server is started with stays
// in step with the scheme the client uses.
const QString scheme = QStringLiteral("example.varnel.study");

// Keeps the token set in memory; can be told to fail its reads.
class MemoryTokenStore : public OAuthTokenPersisting
{
public:
    // Tests read and write this directly: setting it before restoreSession() stands for tokens
    // left by an earlier run, and an empty optional means nothing is saved.
    std::optional<OAuthTokenSet> stored;
    // Makes load() return an error, which is a different case from an empty store: that one loads
    // successfully and yields no tokens.
    bool failLoads = false;
    // Makes save() return before it touches the stored set, so a test can check that nothing was
    // kept.
    bool failSaves = false;
    int saves = 0;

    // None of the three operations awaits anything, and a QCoro task starts running when it is
    // called, so each has finished by the time it returns. The reset test relies on this when it
    // checks the stored set without awaiting.
    QCoro::Task<core::Result<std::optional<OAuthTokenSet>, AccountError>> load() override
    {
        if (failLoads)
            co_return core::fail(AccountError(KeychainTokenStoreError::keyringUnavailable()));
        co_return std::optional<OAuthTokenSet>(stored); // a copy: QCoro moves from a member
    }
    QCoro::Task<core::Result<void, AccountError>> save(OAuthTokenSet tokens) override
    {
        if (failSaves)
            co_return core::fail(AccountError(KeychainTokenStoreError::keyringUnavailable()));
        stored = std::move(tokens);
        ++saves;
        co_return {};
    }
    // Removing from an empty store succeeds as well, so signing out twice meets no error here.
    QCoro::Task<core::Result<void, AccountError>> remove() override
    {
        stored.reset();
        co_return {};
    }
};

// The access token matches the one Fixture tells the platform to accept, so a store restored from
// this set can load the account straight away. There is no ID token; SignedIn adds one where a
// test needs it.
OAuthTokenSet someTokens()
{
    OAuthTokenSet tokens;
    tokens.accessToken = QStringLiteral("access");
    tokens.refreshToken = QStringLiteral("refresh");
    tokens.tokenType = QStringLiteral("Bearer");
    // 600 seconds is well above the 60 at which validAccessToken() renews, so restoring this set
    // needs no call to the token endpoint.
    tokens.expiresAt = QDateTime::currentDateTimeUtc().addSecs(600);
    return tokens;
}

// Joins one store to its own platform, HTTP client and in-memory token store. A test changes
// memory or platform after construction and before restoreSession(), because the constructor does
// not yet load tokens.
struct Fixture
{
    // With no launcher the web session is built with its default one, and with no configuration
    // the sign-in host is the in-process platform itself. Tests against the OpenID Connect server
    // pass both.
    explicit Fixture(std::unique_ptr<BrowserLauncher> launcher = nullptr,
        std::optional<OAuthConfiguration> configuration = std::nullopt)
    {
        auto tokens = std::make_unique<MemoryTokenStore>();
        // The plain pointer is taken before the unique_ptr moves into the store; after the move,
        // tokens is null and this is the test's way to the token store. The same goes for session
        // below.
        memory = tokens.get();
        auto web = launcher ? std::make_unique<VarnelWebAuthenticationSession>(std::move(launcher))
                            : std::make_unique<VarnelWebAuthenticationSession>();
        session = web.get();
        // The platform speaks HTTPS with a certificate from the test authorities, so without this
        // line the TLS handshake would fail before a request reached it.
        http.addTrustedAuthorities(test::TestCertificates::instance().authorities());
        // Has to equal the access token of someTokens(); otherwise a plain restore would start
        // with a 401 and a renewal.
        platform.setAcceptedToken("access");
        // Both clients receive the address of http, not a client of their own, so the trusted
        // authorities added above hold for token requests and API requests alike.
        store = std::make_unique<AuthenticationStore>(std::move(tokens),
            VarnelOAuthHTTPClient(
                configuration.value_or(OAuthConfiguration::forSignInHost(platform.hostAndPort(), scheme)), &http),
            AuthenticatedAPIClient(platform.apiRoot(), &http), std::move(web));
    }

    // Members are destroyed in reverse order: store goes first, while the http client and the
    // platform that its clients were given still exist. Keep store last.
    LearnerPlatform platform;
    core::HttpClient http;
    // This pointer and session do not own their objects. They belong to what the store was built
    // from, so they must not be used after store is reset.
    MemoryTokenStore *memory = nullptr;
    VarnelWebAuthenticationSession *session = nullptr;
    std::unique_ptr<AuthenticationStore> store;
};

// Opens nothing; the attempt waits until cancelled.
class NoBrowser : public BrowserLauncher
{
public:
    // True reports the page as opened, so the sign-in goes on to wait for a callback that nothing
    // in the test sends.
    bool open(const QUrl &, BrowserSession) override { return true; }
};

} // namespace

// The phase is restoring from construction on, before restoreSession() has been called. Lookups by
// an id the store does not know give an empty list or no value rather than an error.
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

// A failing token store ends in the same phase as an empty one, and also leaves errorMessage()
// unset: the learner sees a plain signed-out state.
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

// A second restoreSession() must return without reading the token store again. The one phase
// change counted is from restoring to signedIn.
TEST(AuthenticationStore, RestoreWorksOncePerLaunch)
{
    Fixture f;
    f.memory->stored = someTokens();
    QSignalSpy phases(f.store.get(), &AuthenticationStore::phaseChanged);
    test::await(f.store->restoreSession());
    EXPECT_EQ(f.store->phase(), AuthenticationStore::Phase::signedIn);
    // Emptying the store between the two calls makes a second read visible: it would find no
    // tokens and end signedOut.
    f.memory->stored.reset();
    test::await(f.store->restoreSession());
    EXPECT_EQ(f.store->phase(), AuthenticationStore::Phase::signedIn);
    EXPECT_EQ(phases.count(), 1);
}

TEST(AuthenticationStore, CancelledSignInReturnsToTheEarlierPhaseWithoutAMessage)
{
    Fixture f(std::make_unique<NoBrowser>());
    // Gives the attempt an earlier phase, signedOut, to return to after the cancel.
    test::await(f.store->restoreSession());
    // The call runs up to its first suspension before it returns, so signingIn can be checked
    // while the task is still held and not awaited.
    auto running = f.store->signIn(AccountChoice::Current);
    EXPECT_EQ(f.store->phase(), AuthenticationStore::Phase::signingIn);
    // A second request while one runs does nothing.
    test::await(f.store->signIn(AccountChoice::Current));
    EXPECT_EQ(f.store->phase(), AuthenticationStore::Phase::signingIn);
    // The cancel comes from the event loop, because the await below holds the test body until the
    // attempt ends. With NoBrowser nothing else would end it.
    QTimer::singleShot(20, f.store.get(), [&f] { f.store->cancelSignIn(); });
    test::await(std::move(running));
    EXPECT_EQ(f.store->phase(), AuthenticationStore::Phase::signedOut);
    EXPECT_FALSE(f.store->errorMessage().has_value());
}

TEST(AuthenticationStore, AFailedSignInSetsTheMessageAndTheNextAttemptClearsIt)
{
    // The page cannot be opened: the web session refuses a non-https authorisation address.
    OAuthConfiguration broken = OAuthConfiguration::standard();
    // NoBrowser reports success for whatever it is asked to open, so the failure must come from
    // the check of this http address and not from the launcher.
    broken.authorizationURL = QUrl(QStringLiteral("http://insecure.example/auth"));
    Fixture f(std::make_unique<NoBrowser>(), broken);
    test::await(f.store->signIn(AccountChoice::Current));
    // No restore ran in this test, so the phase before the attempt was restoring; a failed attempt
    // still ends in signedOut.
    EXPECT_EQ(f.store->phase(), AuthenticationStore::Phase::signedOut);
    ASSERT_TRUE(f.store->errorMessage().has_value());
    EXPECT_FALSE(f.store->errorMessage()->isEmpty());

    // The spy is created after the first failure, so it counts the second attempt alone: one
    // signal for the clearing and one for the new message.
    QSignalSpy messages(f.store.get(), &AuthenticationStore::errorMessageChanged);
    test::await(f.store->signIn(AccountChoice::Current));
    EXPECT_EQ(messages.count(), 2); // cleared when the attempt started, set again when it failed
    EXPECT_TRUE(f.store->errorMessage().has_value());
}

// With no browser for https on this desktop the sign-in does not wait for a page nobody sees: it
// ends signed out with the text that says why, and a second attempt says it again.
TEST(AuthenticationStore, ASignInWithoutABrowserEndsWithItsOwnText)
{
    QTemporaryDir desktop;
    // The lookup is confined to an empty temporary folder, so the result does not depend on the
    // browsers installed on the machine that runs the test.
    core::WebBrowserLookupSettings lookup;
    lookup.environment = QProcessEnvironment();
    lookup.environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    lookup.environment.insert(QStringLiteral("HOME"), desktop.path());
    // Each variable is pointed at a folder that does not exist, such as XDG_DATA_DIRS at
    // <desktop>/XDG_DATA_DIRS. Leaving them unset would not do: the XDG rules then fall back to
    // system folders such as /usr/share, where real browser entries may be found.
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"})
        lookup.environment.insert(QString::fromLatin1(name), desktop.filePath(QString::fromLatin1(name)));
    lookup.programFolders = QStringList {desktop.path()};
    Fixture f(std::make_unique<SystemBrowserLauncher>(lookup));
    test::await(f.store->restoreSession());
    // The second round shows that the first failure left nothing behind: the attempt starts again,
    // ends in the same phase and gives the same text.
    for (int attempt = 0; attempt < 2; ++attempt) {
        test::await(f.store->signIn(AccountChoice::Current));
        EXPECT_EQ(f.store->phase(), AuthenticationStore::Phase::signedOut);
        EXPECT_EQ(f.store->errorMessage(),
            std::optional<QString>(QStringLiteral("No web browser on this computer can show the sign-in page. Install "
                                                  "one, such as Firefox, and try again.")));
        EXPECT_FALSE(f.memory->stored.has_value());
    }
}

TEST(AuthenticationStore, SignsInThroughTheBrowserAndSavesTheTokens)
{
    QString whyNot;
    // start() returns null when the server cannot run and puts the reason in whyNot.
    const std::unique_ptr<OidcTestServer> server
        = OidcTestServer::start(scheme + QStringLiteral(":/oauth/callback"), &whyNot);
    if (!server)
        VARNEL_MISSING_PEER(whyNot.toStdString());
    QTemporaryDir folder;
    // The socket lies in this test's own temporary folder, so test runs at the same time do not
    // share it. The relay has to listen before the browser is sent off, as it is where the browser
    // delivers the callback.
    SignInCallbackRelay relay(folder.filePath(QStringLiteral("signin")));
    ASSERT_TRUE(relay.listen());
    // Ownership passes to the fixture on the next statement. The plain pointer is kept to read
    // failure() and pageProblems() afterwards and is valid as long as f lives.
    auto *browser = new ScriptedBrowser(scheme, relay.socketPath());
    Fixture f(
        std::unique_ptr<BrowserLauncher>(browser), OAuthConfiguration::forSignInHost(server->hostAndPort(), scheme));
    // The tokens come from the OpenID Connect server and cannot be known beforehand, so the single
    // accepted token "access" set by the fixture would not match them.
    f.platform.acceptAnyToken(true);
    // Closes the path of the callback: the scripted browser writes to the relay's socket, the
    // relay emits callbackReceived, and the web session hands the address to the waiting sign-in.
    // Without this connection the sign-in would have no callback to finish with.
    QObject::connect(
        &relay, &SignInCallbackRelay::callbackReceived, f.session, &VarnelWebAuthenticationSession::deliverCallback);

    test::await(f.store->restoreSession());
    test::await(f.store->signIn(AccountChoice::Different));
    EXPECT_EQ(f.store->phase(), AuthenticationStore::Phase::signedIn) << browser->failure().toStdString();
    // The sign-in and consent pages say what they are and label what the learner types.
    EXPECT_TRUE(browser->pageProblems().isEmpty()) << browser->pageProblems().join(u'\n').toStdString();
    EXPECT_FALSE(f.store->errorMessage().has_value()) << f.store->errorMessage().value_or(QString()).toStdString();
    // The saved set is read from the token store itself, which shows that the tokens were written
    // there and not just held by the store.
    ASSERT_TRUE(f.memory->stored.has_value());
    EXPECT_FALSE(f.memory->stored->accessToken.isEmpty());
    EXPECT_FALSE(f.store->sessionIsMemoryOnly());
    ASSERT_TRUE(f.store->user().has_value());
    EXPECT_EQ(f.store->user()->id, QStringLiteral("learner-1"));
}

namespace {

using Phase = AuthenticationStore::Phase;

// as() gives a null pointer when the error holds another type, such as an HttpError, so the answer
// is then false. A false result therefore does not say that there was no error.
bool isKind(const AccountError &error, VarnelAuthenticationError::Kind kind)
{
    const auto *varnel = error.as<VarnelAuthenticationError>();
    return varnel && varnel->kind() == kind;
}

// A store restored to signedIn with the token "access" saved, its clock fixed.
struct SignedIn : Fixture
{
    // Restores with 600 seconds left and moves the clock afterwards, so the restore itself causes
    // no renewal even for secondsLeft 0. Tests can thus count refreshGrants() from zero.
    explicit SignedIn(qint64 secondsLeft = 600)
    {
        OAuthTokenSet tokens = someTokens();
        // Gives the renewal test something to find again: the renewal reply carries no ID token,
        // and this one must survive it.
        tokens.idToken = QStringLiteral("id-token");
        tokens.expiresAt = clock.addSecs(600);
        memory->stored = tokens;
        // Set before the restore, so that expiry is judged by this clock from the start. The
        // lambda reads the member through this, so a later change of clock takes effect without
        // another setClock().
        store->setClock([this] { return clock; });
        test::await(store->restoreSession());
        // The clock moves, not the token. If the set expires at T+600, a value of 61 puts the
        // clock at T+539 and a value of 0 puts it at T+600.
        setSecondsLeft(secondsLeft);
    }
    // Moves the clock so that the held token expires in `seconds`.
    void setSecondsLeft(qint64 seconds) { clock = memory->stored->expiresAt.addSecs(-seconds); }

    // Declared in the derived struct, but initialised before the constructor body runs, so the
    // expiry above can be computed from it.
    QDateTime clock = QDateTime::currentDateTimeUtc();
};

} // namespace

// The order shows in the enrolled set. With the Lernit enrolments applied last the result is {3};
// applied the other way round, {3, 7} would remain.
TEST(SessionLifecycle, RestoreLoadsTheAccountInTheFixedOrder)
{
    SignedIn f;
    EXPECT_EQ(f.store->phase(), Phase::signedIn);
    ASSERT_TRUE(f.store->user().has_value());
    EXPECT_EQ(f.store->user()->displayName(), QStringLiteral("Dav Direreru"));
    // "mycourses" said {3, 7}; the Lernit enrolments (one, id 3) replace that set.
    EXPECT_EQ(f.store->enrolledLernitIDs(), (QSet<qint64> {3}));
    ASSERT_TRUE(f.store->certificateForLernit(3).has_value());
    EXPECT_TRUE(f.store->certificateForLernit(3)->passed);
    EXPECT_FALSE(f.store->isRefreshingAccount());
}

TEST(SessionLifecycle, RestoreThatCannotReachThePlatformKeepsTheSessionOffline)
{
    Fixture f;
    f.memory->stored = someTokens();
    // Stopped before the restore, so the account load fails to connect. The token has 600 seconds
    // left, so no renewal is tried first and the failure is that of the load alone.
    f.platform.server().stop();
    test::await(f.store->restoreSession());
    EXPECT_EQ(f.store->phase(), Phase::signedIn);
    EXPECT_TRUE(f.store->isOffline());
    ASSERT_TRUE(f.memory->stored.has_value());
    EXPECT_EQ(f.memory->stored->refreshToken, QStringLiteral("refresh"));
    ASSERT_TRUE(f.store->errorMessage().has_value());
    EXPECT_TRUE(f.store->errorMessage()->startsWith(QStringLiteral("Your account is offline for now.")));
    EXPECT_FALSE(f.store->user().has_value());
    // The held token is still valid for longer than the renewal limit, so it is handed out without
    // a request, even though the platform is down.
    const auto token = test::await(f.store->validAccessToken());
    ASSERT_TRUE(token.ok());
    EXPECT_EQ(token.value(), QStringLiteral("access"));
}

TEST(SessionLifecycle, AnHtmlEnrolmentAnswerKeepsTheSessionUntilTheRetryLoadsIt)
{
    Fixture f;
    f.memory->stored = someTokens();
    // Set before the restore, because the failed load is what starts the wait for the next try.
    // The short delay keeps the test from waiting for the store's own interval.
    f.store->setOfflineRetryDelay(std::chrono::milliseconds(20));
    // A maintenance page cannot be read as a list of ids. The load must fail as an outage, without
    // dropping the tokens or taking the page for an empty list.
    f.platform.setEnrolledIDsBody("<html><body>Maintenance</body></html>", "text/html");
    test::await(f.store->restoreSession());
    EXPECT_EQ(f.store->phase(), Phase::signedIn);
    EXPECT_TRUE(f.store->isOffline());
    EXPECT_TRUE(f.memory->stored.has_value());

    // The maintenance ends: the next try loads the account and takes the notice down.
    f.platform.setEnrolledIDsBody(R"([3, "7"])", "application/json");
    // The change to offline happened during the restore, before this spy existed, so the first
    // signal it can see is the change back.
    QSignalSpy back(f.store.get(), &AuthenticationStore::isOfflineChanged);
    // The 10 seconds are an upper limit; the wait ends with the first signal.
    ASSERT_TRUE(back.wait(10000));
    EXPECT_FALSE(f.store->isOffline());
    EXPECT_EQ(f.store->phase(), Phase::signedIn);
    EXPECT_FALSE(f.store->errorMessage().has_value());
    EXPECT_TRUE(f.store->user().has_value());
}

TEST(SessionLifecycle, RenewsWhenSixtySecondsOrLessRemainNotAtSixtyOne)
{
    // 61 seconds left is the smallest whole number above the limit: the held token comes back and
    // the token endpoint is not asked.
    SignedIn f(61);
    auto token = test::await(f.store->validAccessToken());
    ASSERT_TRUE(token.ok());
    EXPECT_EQ(token.value(), QStringLiteral("access"));
    EXPECT_EQ(f.platform.refreshGrants(), 0);

    // One second less reaches the limit, which is inclusive, so this call renews. The platform's
    // first grant issues "access-1".
    f.setSecondsLeft(60);
    token = test::await(f.store->validAccessToken());
    ASSERT_TRUE(token.ok());
    EXPECT_EQ(token.value(), QStringLiteral("access-1"));
    EXPECT_EQ(f.platform.refreshGrants(), 1);
    // The reply had no refresh token, ID token or refresh expiry: the earlier ones stay.
    ASSERT_TRUE(f.memory->stored.has_value());
    EXPECT_EQ(f.memory->stored->accessToken, QStringLiteral("access-1"));
    EXPECT_EQ(f.memory->stored->refreshToken, QStringLiteral("refresh"));
    EXPECT_EQ(f.memory->stored->idToken, QStringLiteral("id-token"));
}

TEST(SessionLifecycle, ConcurrentCallersShareOneRenewal)
{
    // 10 seconds left is under the limit of 60, so each of the callers below finds the token due
    // for renewal.
    SignedIn f(10);
    // Keeps the first renewal under way long enough for the other callers to arrive while it runs.
    // With an immediate answer they might simply find a fresh token, and the test would prove
    // nothing about sharing.
    f.platform.setGrantDelay(std::chrono::milliseconds(100));
    std::vector<core::Result<QString, AccountError>> tokens;
    // The pointers are parameters because a coroutine copies its parameters into its own frame.
    // Captures would stay in the lambda object, and the coroutine would depend on that object
    // outliving each suspension.
    const auto ask
        = [](AuthenticationStore *store, std::vector<core::Result<QString, AccountError>> *out) -> QCoro::Task<> {
        out->push_back(co_await store->validAccessToken());
    };
    std::vector<QCoro::Task<>> callers;
    // Each call starts running as it is pushed, so all twenty requests are open before the first
    // await below.
    for (int i = 0; i < 20; ++i)
        callers.push_back(ask(f.store.get(), &tokens));
    for (QCoro::Task<> &caller : callers)
        test::await(std::move(caller));
    // Twenty callers and one grant: the later ones waited for the running renewal. With refresh
    // tokens that work once, a second renewal with the same token could be refused and end the
    // session.
    EXPECT_EQ(f.platform.refreshGrants(), 1);
    ASSERT_EQ(tokens.size(), 20u);
    for (const auto &token : tokens) {
        ASSERT_TRUE(token.ok());
        EXPECT_EQ(token.value(), QStringLiteral("access-1"));
    }
}

TEST(SessionLifecycle, ARevokedRefreshTokenEndsTheSessionForEveryWaitingCaller)
{
    SignedIn f(0);
    f.platform.revokeRefreshTokens();
    f.platform.setGrantDelay(std::chrono::milliseconds(50));
    // Both calls start before either is awaited, so the second joins the renewal of the first and
    // must receive its failure as well.
    auto first = f.store->validAccessToken();
    auto second = f.store->validAccessToken();
    const auto a = test::await(std::move(first));
    const auto b = test::await(std::move(second));
    ASSERT_FALSE(a.ok());
    ASSERT_FALSE(b.ok());
    EXPECT_TRUE(isKind(a.error(), VarnelAuthenticationError::Kind::sessionExpired));
    EXPECT_TRUE(isKind(b.error(), VarnelAuthenticationError::Kind::sessionExpired));
    EXPECT_EQ(f.store->phase(), Phase::signedOut);
    EXPECT_FALSE(f.memory->stored.has_value());
    EXPECT_FALSE(f.store->user().has_value());
    EXPECT_TRUE(f.store->enrolledLernitIDs().isEmpty());
    // Never a silent sign-out: the learner is told why.
    EXPECT_EQ(f.store->errorMessage(),
        std::optional<QString>(QStringLiteral("Your Varnel session has expired. Please sign in again.")));
    // Callers that had a session when it ended get sessionExpired; a call made afterwards finds no
    // tokens and gets unauthenticated.
    const auto after = test::await(f.store->validAccessToken());
    ASSERT_FALSE(after.ok());
    EXPECT_TRUE(isKind(after.error(), VarnelAuthenticationError::Kind::unauthenticated));
}

TEST(SessionLifecycle, A401MidSessionRenewsOnceRetriesOnceThenGivesUp)
{
    // The token has 600 seconds left, so a renewal in this test is caused by the 401 and not by
    // the clock.
    SignedIn f;
    // The platform refuses the renewed token too.
    f.platform.refuseAllTokens();
    // The restore in SignedIn has already asked for the profile, so the requests of this load are
    // counted as a difference.
    const int before = f.platform.profileRequests();
    const auto refreshed = test::await(f.store->refreshAccount());
    ASSERT_FALSE(refreshed.ok());
    EXPECT_TRUE(isKind(refreshed.error(), VarnelAuthenticationError::Kind::sessionExpired));
    EXPECT_EQ(f.platform.refreshGrants(), 1);
    // Two requests: one with the held token and one with the renewed token. A third would mean
    // that the retry after a 401 has no end.
    EXPECT_EQ(f.platform.profileRequests() - before, 2);
    EXPECT_FALSE(f.store->isRefreshingAccount());
}

TEST(SessionLifecycle, A401OnComponentsIsAnsweredByTheRenewedRetry)
{
    SignedIn f;
    // Refuses one request, so the retry with the renewed token succeeds. The counts below follow
    // from it: one refused request, one grant, one answered request.
    f.platform.refuseComponents(1);
    const auto components = test::await(f.store->components(3));
    ASSERT_TRUE(components.ok()) << components.error().message().toStdString();
    ASSERT_EQ(components.value().size(), 2);
    EXPECT_EQ(components.value().at(0).id, 11);
    EXPECT_EQ(f.platform.refreshGrants(), 1);
    EXPECT_EQ(f.platform.componentRequests(), 2);
}

TEST(SessionLifecycle, SignOutDuringAnAccountLoadIsNotUndoneByIt)
{
    SignedIn f;
    // The profile answer takes 300 ms and the sign-out comes after 50 ms, so the load is still
    // waiting when the session ends. A load that went on to apply its answer would bring back the
    // user and the enrolments.
    f.platform.setProfileDelay(std::chrono::milliseconds(300));
    auto loading = f.store->refreshAccount();
    // The returned task is not awaited. The part that matters here, forgetting the session
    // locally, is done before signOut() first suspends.
    QTimer::singleShot(50, f.store.get(), [&f] { f.store->signOut(); });
    const auto loaded = test::await(std::move(loading));
    ASSERT_FALSE(loaded.ok());
    EXPECT_TRUE(isKind(loaded.error(), VarnelAuthenticationError::Kind::sessionExpired));
    EXPECT_EQ(f.store->phase(), Phase::signedOut);
    EXPECT_FALSE(f.store->user().has_value());
    EXPECT_TRUE(f.store->enrolledLernitIDs().isEmpty());
    EXPECT_FALSE(f.memory->stored.has_value());
}

// The caller's token aborts the load's requests: it ends at once, applies nothing more and leaves
// the session as it was; the next load works.
TEST(SessionLifecycle, ACancelledAccountLoadEndsAtOnceAndLeavesTheSessionAsItWas)
{
    SignedIn f;
    const std::optional<VarnelUser> before = f.store->user();
    // Taken after the restore, so that the check below counts the requests of the cancelled load.
    const int profilesBefore = f.platform.profileRequests();
    f.platform.setProfileDelay(std::chrono::milliseconds(2000));
    // These ids differ from the set held, so ids applied by the cancelled load would show up in
    // the check for {3} below.
    f.platform.setEnrolledIDsBody("[3, 7, 11]");
    const core::CancelToken cancel;
    QElapsedTimer clock;
    clock.start();
    auto loading = f.store->refreshAccount(cancel);
    // The flag is up as soon as the call returns its task, so a caller can show progress without
    // waiting for an event.
    EXPECT_TRUE(f.store->isRefreshingAccount());
    // The lambda holds a copy of the token, and cancelling the copy ends the load: copies share
    // one state.
    QTimer::singleShot(50, f.store.get(), [cancel] { cancel.cancel(); });
    const auto loaded = test::await(std::move(loading));
    // The limit lies between the cancel at 50 ms and the profile answer at 2000 ms. Ending below
    // it shows that the load did not wait for the answer, with room left for a slow machine.
    EXPECT_LT(clock.elapsed(), 1500);
    ASSERT_FALSE(loaded.ok());
    // A caller's own cancel is reported as a cancelled HTTP request. A sign-out, which also aborts
    // the requests, is reported as sessionExpired instead, so the two can be told apart.
    const auto *http = loaded.error().as<core::HttpError>();
    ASSERT_NE(http, nullptr) << loaded.error().message().toStdString();
    EXPECT_TRUE(http->isCancellation());
    // One request and no more: a cancelled request is not taken for a failure that deserves a
    // retry.
    EXPECT_EQ(f.platform.profileRequests(), profilesBefore + 1);
    EXPECT_EQ(f.store->phase(), Phase::signedIn);
    EXPECT_EQ(f.store->user(), before);
    EXPECT_EQ(f.store->enrolledLernitIDs(), (QSet<qint64> {3}));
    EXPECT_FALSE(f.store->isRefreshingAccount());
    EXPECT_TRUE(f.store->hasTokens());
    EXPECT_TRUE(f.memory->stored.has_value());

    // The next load uses a token that was not cancelled; this shows that the cancel ended one load
    // and did not stay with the store.
    f.platform.setProfileDelay(std::chrono::milliseconds(0));
    ASSERT_TRUE(test::await(f.store->refreshAccount()).ok());
    EXPECT_EQ(f.store->phase(), Phase::signedIn);
}

// A sign-out aborts the requests of a running load instead of letting them run to their end.
TEST(SessionLifecycle, SignOutAbortsTheRequestsOfARunningAccountLoad)
{
    SignedIn f;
    f.platform.setProfileDelay(std::chrono::milliseconds(2000));
    QElapsedTimer clock;
    clock.start();
    auto loading = f.store->refreshAccount();
    QTimer::singleShot(50, f.store.get(), [&f] { f.store->signOut(); });
    const auto loaded = test::await(std::move(loading));
    // As in the cancelled load, a finish below 1500 ms is possible only if the request was
    // aborted, since its answer takes 2000 ms.
    EXPECT_LT(clock.elapsed(), 1500);
    ASSERT_FALSE(loaded.ok());
    // The aborted request must not surface as a cancellation: the caller asked for no cancel and
    // needs to learn that the session is gone.
    EXPECT_TRUE(isKind(loaded.error(), VarnelAuthenticationError::Kind::sessionExpired));
    EXPECT_EQ(f.store->phase(), Phase::signedOut);
    EXPECT_FALSE(f.store->user().has_value());
    EXPECT_FALSE(f.store->isRefreshingAccount());
}

TEST(SessionLifecycle, SignOutDuringARenewalKeepsNothingOfIt)
{
    // Five seconds left makes validAccessToken() start a renewal, and the grant delay of 300 ms
    // leaves it open when the sign-out comes after 50 ms.
    SignedIn f(5);
    f.platform.setGrantDelay(std::chrono::milliseconds(300));
    auto renewing = f.store->validAccessToken();
    QTimer::singleShot(50, f.store.get(), [&f] { f.store->signOut(); });
    const auto renewed = test::await(std::move(renewing));
    ASSERT_FALSE(renewed.ok());
    EXPECT_TRUE(isKind(renewed.error(), VarnelAuthenticationError::Kind::sessionExpired));
    EXPECT_EQ(f.store->phase(), Phase::signedOut);
    // The renewal must not write its tokens once the session has ended; doing so would leave a
    // usable session behind on a signed-out device. Both the held set and the saved one are
    // checked.
    EXPECT_FALSE(f.store->hasTokens());
    EXPECT_FALSE(f.memory->stored.has_value());
}

TEST(SessionLifecycle, SignOutRevokesAndEndsTheSessionAtTheService)
{
    SignedIn f;
    QSignalSpy phases(f.store.get(), &AuthenticationStore::phaseChanged);
    // The task is held rather than awaited, so the next check sees the state at the first
    // suspension.
    auto signingOut = f.store->signOut();
    // Signed out here before anything goes on the wire.
    EXPECT_EQ(f.store->phase(), Phase::signedOut);
    test::await(std::move(signingOut));
    // Revoking the refresh token and ending the session at the service are separate requests, and
    // one sign-out sends each of them once.
    EXPECT_EQ(f.platform.revocations(), 1);
    EXPECT_EQ(f.platform.logouts(), 1);

    test::await(f.store->signOut()); // nothing left to end
    EXPECT_EQ(f.platform.revocations(), 1);
    EXPECT_EQ(f.platform.logouts(), 1);
}

TEST(SessionLifecycle, ResetForgetsTheSessionAndNoRestoreFollows)
{
    Fixture f;
    f.memory->stored = someTokens();
    // Not awaited: the phase and the token store are checked at once, which works because the
    // in-memory removal finishes within the call.
    f.store->resetLocalSignIn();
    EXPECT_EQ(f.store->phase(), Phase::signedOut);
    EXPECT_FALSE(f.memory->stored.has_value());
    // Puts tokens back so that the restore below would sign in if it read the store. The reset has
    // used up this launch's restore, and the count of zero profile requests confirms it.
    f.memory->stored = someTokens();
    test::await(f.store->restoreSession());
    EXPECT_EQ(f.store->phase(), Phase::signedOut);
    EXPECT_EQ(f.platform.profileRequests(), 0);
}

TEST(SessionLifecycle, RefreshWhileSignedOutIsUnauthenticatedAndLeavesThePhase)
{
    Fixture f;
    test::await(f.store->restoreSession());
    // With no tokens there is nothing to send, so the load fails before it starts. The phase stays
    // signedOut and the progress flag does not stay up.
    const auto refreshed = test::await(f.store->refreshAccount());
    ASSERT_FALSE(refreshed.ok());
    EXPECT_TRUE(isKind(refreshed.error(), VarnelAuthenticationError::Kind::unauthenticated));
    EXPECT_EQ(f.store->phase(), Phase::signedOut);
    EXPECT_FALSE(f.store->isRefreshingAccount());
}

TEST(AuthenticationStore, ASignInTheKeyringRefusesLivesInMemoryWithTheKeyringsText)
{
    QString whyNot;
    const std::unique_ptr<OidcTestServer> server
        = OidcTestServer::start(scheme + QStringLiteral(":/oauth/callback"), &whyNot);
    if (!server)
        GTEST_SKIP() << whyNot.toStdString();
    QTemporaryDir folder;
    SignInCallbackRelay relay(folder.filePath(QStringLiteral("signin")));
    ASSERT_TRUE(relay.listen());
    auto *browser = new ScriptedBrowser(scheme, relay.socketPath());
    Fixture f(
        std::unique_ptr<BrowserLauncher>(browser), OAuthConfiguration::forSignInHost(server->hostAndPort(), scheme));
    f.platform.acceptAnyToken(true);
    // Loads still work, so the restore ends normally, and the refusal hits when the sign-in saves
    // its tokens.
    f.memory->failSaves = true;
    QObject::connect(
        &relay, &SignInCallbackRelay::callbackReceived, f.session, &VarnelWebAuthenticationSession::deliverCallback);

    test::await(f.store->restoreSession());
    test::await(f.store->signIn(AccountChoice::Current));
    EXPECT_EQ(f.store->phase(), AuthenticationStore::Phase::signedIn) << browser->failure().toStdString();
    EXPECT_TRUE(f.store->sessionIsMemoryOnly());
    // The storage failure has its own channel. The sign-in counts as a success, so errorMessage()
    // stays empty while storageWarning() carries the keyring's text.
    EXPECT_EQ(f.store->storageWarning(), AccountError(KeychainTokenStoreError::keyringUnavailable()).message());
    EXPECT_FALSE(f.memory->stored.has_value());
    EXPECT_FALSE(f.store->errorMessage().has_value());

    // Signing out drops the warning with the session.
    test::await(f.store->signOut());
    EXPECT_FALSE(f.store->sessionIsMemoryOnly());
    EXPECT_FALSE(f.store->storageWarning().has_value());
}

namespace {

// A store over the real keyring, as the app builds it after each start.
std::unique_ptr<AuthenticationStore> keyringStore(const QString &service, core::HttpClient &http,
    const OAuthConfiguration &configuration, const LearnerPlatform &platform, std::unique_ptr<BrowserLauncher> launcher,
    VarnelWebAuthenticationSession **session)
{
    // Without a launcher the web session uses its default one; the restarts that just restore pass
    // null, as a restore opens no page.
    auto web = launcher ? std::make_unique<VarnelWebAuthenticationSession>(std::move(launcher))
                        : std::make_unique<VarnelWebAuthenticationSession>();
    // The pointer handed out does not own the web session and is valid as long as the returned
    // store lives. Callers with no callback to connect pass null.
    if (session)
        *session = web.get();
    // The service name and "varnel-ios" together name the keyring item, so the test can open the
    // same item with a KeychainTokenStore of its own.
    return std::make_unique<AuthenticationStore>(
        std::make_unique<KeychainTokenStore>(service, QStringLiteral("varnel-ios")),
        VarnelOAuthHTTPClient(configuration, &http), AuthenticatedAPIClient(platform.apiRoot(), &http), std::move(web));
}

} // namespace

// Restore across restarts, renewal of an expired token and a revoked refresh token, with the
// tokens of the real OpenID Connect server kept in the real keyring.
TEST(AuthenticationStore, RestoresAcrossRestartsRenewsExpiredTokensAndEndsOnRevocation)
{
    QString whyNot;
    const std::unique_ptr<OidcTestServer> server
        = OidcTestServer::start(scheme + QStringLiteral(":/oauth/callback"), &whyNot);
    if (!server)
        GTEST_SKIP() << whyNot.toStdString();
    // Loading an item that does not exist still succeeds with no value, so an error here means
    // that there is no usable keyring.
    KeychainTokenStore probe(QStringLiteral("varnel-probe"), QStringLiteral("probe"));
    if (!test::await(probe.load()).ok()) {
        // A skip would let CI pass without having run the test, so there it is a failure. On other
        // machines a skip with the reason is enough.
        if (qEnvironmentVariable("CI") == QStringLiteral("true"))
            FAIL() << "no Secret Service: CI must run this under tools/with-test-session.sh";
        GTEST_SKIP() << "no Secret Service here (run under tools/with-test-session.sh)";
    }
    // A new name for each run keeps tokens left by an interrupted run, or those of another run,
    // out of this one.
    const QString service = QStringLiteral("varnel-restart-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const OAuthConfiguration configuration = OAuthConfiguration::forSignInHost(server->hostAndPort(), scheme);
    // The platform and the HTTP client outlive all four stores below; just the store is built
    // anew, so the keyring is the one way for a session to pass from one to the next.
    LearnerPlatform platform;
    platform.acceptAnyToken(true);
    core::HttpClient http;
    http.addTrustedAuthorities(test::TestCertificates::instance().authorities());

    QTemporaryDir folder;
    SignInCallbackRelay relay(folder.filePath(QStringLiteral("signin")));
    ASSERT_TRUE(relay.listen());
    VarnelWebAuthenticationSession *session = nullptr;
    {
        // The block ends the store's life, as closing the app would. The connection made here goes
        // with the web session, since Qt drops connections when the receiver is destroyed.
        auto first = keyringStore(service, http, configuration, platform,
            std::make_unique<ScriptedBrowser>(scheme, relay.socketPath()), &session);
        QObject::connect(
            &relay, &SignInCallbackRelay::callbackReceived, session, &VarnelWebAuthenticationSession::deliverCallback);
        test::await(first->restoreSession());
        test::await(first->signIn(AccountChoice::Current));
        ASSERT_EQ(first->phase(), AuthenticationStore::Phase::signedIn);
        // A session held in memory alone would be gone with this store and would make the restarts
        // below meaningless, so the test stops here.
        ASSERT_FALSE(first->sessionIsMemoryOnly());
    }

    // Next start: the saved session comes back.
    {
        auto second = keyringStore(service, http, configuration, platform, nullptr, nullptr);
        test::await(second->restoreSession());
        EXPECT_EQ(second->phase(), AuthenticationStore::Phase::signedIn);
        ASSERT_TRUE(second->user().has_value());
    }

    // An expired access token is renewed at the server on the next start.
    KeychainTokenStore item(service, QStringLiteral("varnel-ios"));
    auto saved = test::await(item.load());
    ASSERT_TRUE(saved.ok() && saved.value().has_value());
    OAuthTokenSet expired = *saved.value();
    // An expiry in the past forces the next restore to renew before it can load the account. The
    // access token itself is left unchanged, so that the renewal shows as a different one.
    expired.expiresAt = QDateTime::currentDateTimeUtc().addSecs(-5);
    ASSERT_TRUE(test::await(item.save(expired)).ok());
    // The code exchange of the sign-in went to the same address, so the renewal has to be counted
    // from here. If the log held 1 entry before, it must hold at least 2 afterwards.
    const qsizetype grantsBefore
        = server->requestsTo(QStringLiteral("/realms/VarnelC5/protocol/openid-connect/token")).size();
    OAuthTokenSet renewed;
    {
        auto third = keyringStore(service, http, configuration, platform, nullptr, nullptr);
        test::await(third->restoreSession());
        EXPECT_EQ(third->phase(), AuthenticationStore::Phase::signedIn);
        const auto reloaded = test::await(item.load());
        ASSERT_TRUE(reloaded.ok() && reloaded.value().has_value());
        // Copied before the sign-out, which removes the item from the keyring; the last part of
        // the test needs this set again.
        renewed = *reloaded.value();
        EXPECT_NE(renewed.accessToken, expired.accessToken);
        EXPECT_GT(
            server->requestsTo(QStringLiteral("/realms/VarnelC5/protocol/openid-connect/token"), int(grantsBefore) + 1)
                .size(),
            grantsBefore);
        // Signing out revokes the refresh token at the server.
        test::await(third->signOut());
        // The token store runs its operations in order: this load waits for the removal.
        core::discardResult(test::await(third->tokenStore()->load()), "only waits for the removal");
    }

    // The revoked refresh token, put back as if another copy had survived, ends the session.
    renewed.expiresAt = QDateTime::currentDateTimeUtc().addSecs(-5);
    // The expiry set above forces the use of the refresh token. With an unexpired access token the
    // restore could succeed, since the platform accepts any token, and the revocation would go
    // unnoticed.
    ASSERT_TRUE(test::await(item.save(renewed)).ok());
    {
        auto fourth = keyringStore(service, http, configuration, platform, nullptr, nullptr);
        test::await(fourth->restoreSession());
        EXPECT_EQ(fourth->phase(), AuthenticationStore::Phase::signedOut);
        // The restore itself reports the end of the session, with the same text as a renewal
        // refused while the app is in use.
        EXPECT_EQ(fourth->errorMessage(), VarnelAuthenticationError::sessionExpired().message());
        core::discardResult(test::await(fourth->tokenStore()->load()), "only waits for the removal");
    }
    // Read through the test's own object after the fourth store's queue has run dry, so it shows
    // what the keyring holds and not what a store remembers.
    const auto after = test::await(item.load());
    ASSERT_TRUE(after.ok());
    EXPECT_FALSE(after.value().has_value());
}

namespace {

// A store as the app builds it at start, over tokens saved in memory, against the real sign-in
// service.
std::unique_ptr<AuthenticationStore> restartedStore(MemoryTokenStore **memory, core::HttpClient &http,
    const OAuthConfiguration &configuration, const LearnerPlatform &platform)
{
    // The caller receives a plain pointer and fills in the saved tokens after construction but
    // before restoreSession(). It is valid as long as the returned store lives.
    auto tokens = std::make_unique<MemoryTokenStore>();
    *memory = tokens.get();
    return std::make_unique<AuthenticationStore>(std::move(tokens), VarnelOAuthHTTPClient(configuration, &http),
        AuthenticatedAPIClient(platform.apiRoot(), &http), std::make_unique<VarnelWebAuthenticationSession>());
}

} // namespace

// A start with an expired access token while the sign-in service fails or is gone keeps the
// session and says so; only the service refusing the refresh token signs the learner out.
TEST(AuthenticationStore, KeepsTheSessionWhenTheSignInServiceFailsAndEndsItOnlyWhenRefused)
{
    QString whyNot;
    // Not const, unlike in the other tests, because the last part destroys the server to make it
    // unreachable.
    std::unique_ptr<OidcTestServer> server
        = OidcTestServer::start(scheme + QStringLiteral(":/oauth/callback"), &whyNot);
    if (!server)
        VARNEL_MISSING_PEER(whyNot.toStdString());
    const OAuthConfiguration configuration = OAuthConfiguration::forSignInHost(server->hostAndPort(), scheme);
    QTemporaryDir folder;
    SignInCallbackRelay relay(folder.filePath(QStringLiteral("signin")));
    ASSERT_TRUE(relay.listen());
    auto *browser = new ScriptedBrowser(scheme, relay.socketPath());
    Fixture f(std::unique_ptr<BrowserLauncher>(browser), configuration);
    f.platform.acceptAnyToken(true);
    QObject::connect(
        &relay, &SignInCallbackRelay::callbackReceived, f.session, &VarnelWebAuthenticationSession::deliverCallback);
    test::await(f.store->restoreSession());
    test::await(f.store->signIn(AccountChoice::Current));
    ASSERT_EQ(f.store->phase(), Phase::signedIn) << browser->failure().toStdString();
    ASSERT_TRUE(f.memory->stored.has_value());
    // A copy of real tokens, used as the saved state of each start below. The expiry in the past
    // makes every one of those starts depend on the token endpoint.
    OAuthTokenSet saved = *f.memory->stored;
    saved.expiresAt = QDateTime::currentDateTimeUtc().addSecs(-5);
    const QString tokenPath = QStringLiteral("/realms/VarnelC5/protocol/openid-connect/token");

    // The service answers 500: the session stays, offline, and comes back once the service does.
    ASSERT_TRUE(server->answerTokenRequestsWith(500));
    {
        MemoryTokenStore *memory = nullptr;
        auto store = restartedStore(&memory, f.http, configuration, f.platform);
        // Shortens the wait between tries, so the return of the service is noticed quickly in the
        // second half of this block.
        store->setOfflineRetryDelay(std::chrono::milliseconds(50));
        memory->stored = saved;
        test::await(store->restoreSession());
        EXPECT_EQ(store->phase(), Phase::signedIn);
        EXPECT_TRUE(store->isOffline());
        ASSERT_TRUE(memory->stored.has_value());
        EXPECT_EQ(memory->stored->refreshToken, saved.refreshToken);
        ASSERT_TRUE(store->errorMessage().has_value());
        EXPECT_TRUE(store->errorMessage()->startsWith(QStringLiteral("Your account is offline for now.")));
        // The token has expired and the service still answers 500, so there is no token to give.
        // The error must not be sessionExpired, because a caller would then send the learner to
        // sign in again.
        const auto token = test::await(store->validAccessToken());
        EXPECT_FALSE(token.ok());
        EXPECT_FALSE(isKind(token.error(), VarnelAuthenticationError::Kind::sessionExpired));
        EXPECT_EQ(store->phase(), Phase::signedIn);
        EXPECT_EQ(server->requestsTo(tokenPath).last().status, 500);

        // Zero ends the forced answer, and the server handles token requests itself again.
        ASSERT_TRUE(server->answerTokenRequestsWith(0));
        // The store went offline before the spy was made, so the signal waited for is the one for
        // coming back. No call from the test starts that try; the store makes it by itself.
        QSignalSpy back(store.get(), &AuthenticationStore::isOfflineChanged);
        ASSERT_TRUE(back.wait(20000));
        EXPECT_FALSE(store->isOffline());
        EXPECT_EQ(store->phase(), Phase::signedIn);
        EXPECT_FALSE(store->errorMessage().has_value());
        EXPECT_TRUE(store->user().has_value());
        ASSERT_TRUE(memory->stored.has_value());
        EXPECT_NE(memory->stored->accessToken, saved.accessToken);
        // The server may have replaced the refresh token during the renewal, so the later starts
        // have to use the newest set. An older one could be refused and spoil the part that
        // expects the session to stay.
        saved = *memory->stored;
        saved.expiresAt = QDateTime::currentDateTimeUtc().addSecs(-5);
    }

    // The service refuses the refresh token (invalid_grant): signed out, and told so.
    {
        MemoryTokenStore *memory = nullptr;
        auto store = restartedStore(&memory, f.http, configuration, f.platform);
        OAuthTokenSet refused = saved;
        // Just the refresh token is replaced. As the access token has expired, the store must
        // present this one and gets the refusal.
        refused.refreshToken = QStringLiteral("not-a-refresh-token-the-service-issued");
        memory->stored = refused;
        test::await(store->restoreSession());
        EXPECT_EQ(store->phase(), Phase::signedOut);
        EXPECT_FALSE(store->isOffline());
        EXPECT_FALSE(memory->stored.has_value());
        EXPECT_EQ(store->errorMessage(), VarnelAuthenticationError::sessionExpired().message());
        // OAuth answers invalid_grant with status 400. Together with the 500 above this shows what
        // decides: a refusal of the token ends the session, a failing server does not.
        EXPECT_EQ(server->requestsTo(tokenPath).last().status, 400);
    }

    // The service is gone (connection refused): the session stays, offline.
    server.reset();
    {
        // The configuration was made while the server ran and still holds its address, so the
        // renewal now goes to a port where nobody listens. The saved set is the valid one from the
        // first block, not the refused one.
        MemoryTokenStore *memory = nullptr;
        auto store = restartedStore(&memory, f.http, configuration, f.platform);
        memory->stored = saved;
        test::await(store->restoreSession());
        EXPECT_EQ(store->phase(), Phase::signedIn);
        EXPECT_TRUE(store->isOffline());
        ASSERT_TRUE(memory->stored.has_value());
        EXPECT_EQ(memory->stored->refreshToken, saved.refreshToken);
        ASSERT_TRUE(store->errorMessage().has_value());
        EXPECT_TRUE(store->errorMessage()->startsWith(QStringLiteral("Your account is offline for now.")));
        // Then what happened in the learner's words, and the network's own reason last.
        const QStringList lines = store->errorMessage()->split(QLatin1Char('\n'));
        // The message has three lines: the offline notice, a sentence for the learner, and the
        // network's own reason. Checking the count first keeps lines[1] and lines[2] within the
        // list.
        ASSERT_EQ(lines.size(), 3) << store->errorMessage()->toStdString();
        // Compared with what TransportErrorText gives for the same kind of error, so a change of
        // wording there needs no change here.
        EXPECT_EQ(lines[1],
            core::TransportErrorText::of({core::HttpError::Kind::Transport, QNetworkReply::ConnectionRefusedError, {}})
                .sentence);
        // This text comes from the network layer, so the test looks for one word in either case
        // and not for a full sentence.
        EXPECT_TRUE(lines[2].contains(QStringLiteral("refused"), Qt::CaseInsensitive)) << lines[2].toStdString();
    }
}
