/*
 * Runs the learner's session: restoring it, signing in, renewing tokens, loading the account and
 * signing out. Restore and sign-in install tokens and then load the account; renewals go through
 * one shared task per session. Starting or ending a session advances m_generation, and coroutines
 * that resume after a wait compare it with the number they noted before, so late replies cannot
 * touch a newer session. They check that the store still exists before reading its members. A
 * refused session is cleared, while other failures of a restored one keep it and schedule a retry.
 */
#include "AuthenticationStore.h"

#include "AuthorizationCallback.h"
#include "PKCEParameters.h"
#include "core/DetachedTasks.h"
#include "core/HttpClient.h"
#include "core/Publish.h"

#include <QPointer>

#include <algorithm>

namespace account {

namespace {

// A token this close to its end is renewed before use, so that it does not run out while a request
// is on its way.
constexpr qint64 renewalMarginSeconds = 60;

bool isSessionExpired(const AccountError &error)
{
    const auto *varnel = error.as<VarnelAuthenticationError>();
    return varnel && varnel->kind() == VarnelAuthenticationError::Kind::sessionExpired;
}

AccountError sessionEnded()
{
    return VarnelAuthenticationError::sessionExpired();
}

constexpr std::chrono::milliseconds longestOfflineRetry = std::chrono::minutes(5);

bool refusesGrant(const AccountError &error)
{
    const auto *varnel = error.as<VarnelAuthenticationError>();
    return varnel && varnel->refusesGrant();
}

// How a load that stopped early ends: its caller cancelled it, or the session it belonged to ended.
AccountError loadCancelled(bool sameGeneration)
{
    if (!sameGeneration)
        return sessionEnded();
    return core::HttpError {core::HttpError::Kind::Cancelled, QNetworkReply::OperationCanceledError,
        QStringLiteral("The account load was cancelled.")};
}

QCoro::Task<> removeStoredTokens(OAuthTokenPersisting *store)
{
    core::discardResult(co_await store->remove(), "a token left behind is refused at the next restore");
}

} // namespace

AuthenticationStore::AuthenticationStore(std::unique_ptr<OAuthTokenPersisting> tokenStore,
    VarnelOAuthHTTPClient oauthClient, AuthenticatedAPIClient apiClient, std::unique_ptr<WebAuthorizing> webAuthorizer,
    QObject *parent)
    : QObject(parent), m_tokenStore(std::move(tokenStore)), m_oauthClient(std::move(oauthClient)),
      m_apiClient(std::move(apiClient)), m_webAuthorizer(std::move(webAuthorizer)),
      m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    // The timer fires once per start; a further try is scheduled only if the load it triggers ends
    // in keepSessionOffline again.
    m_offlineRetry.setSingleShot(true);
    connect(&m_offlineRetry, &QTimer::timeout, this, [this] { core::startDetached(loadAccountKeepingSession()); });
}

AuthenticationStore::~AuthenticationStore() = default;

void AuthenticationStore::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

// Sets the first wait and the next one together, so the new delay applies from the next start of
// the timer; a wait already running keeps its length.
void AuthenticationStore::setOfflineRetryDelay(std::chrono::milliseconds delay)
{
    m_offlineRetryDelay = delay;
    m_nextOfflineRetry = delay;
}

std::optional<QString> AuthenticationStore::userID() const
{
    if (!m_user)
        return std::nullopt;
    return m_user->id;
}

void AuthenticationStore::setErrorMessage(std::optional<QString> message)
{
    core::publish(this, &AuthenticationStore::errorMessageChanged, m_errorMessage, std::move(message));
}

// Dismisses the text alone: the session stays marked as memory-only, since its tokens are still
// not in the store.
void AuthenticationStore::clearStorageWarning()
{
    if (!m_storageWarning)
        return;
    m_storageWarning.reset();
    Q_EMIT sessionStorageChanged();
}

// The new phase is stored before the signal goes out, so a slot that reads it back sees the value
// it was told.
void AuthenticationStore::setPhase(Phase phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged(phase);
}

void AuthenticationStore::setUser(std::optional<VarnelUser> user)
{
    core::publish(this, &AuthenticationStore::userChanged, m_user, std::move(user));
}

// One signal covers both fields, so both are assigned before it is emitted and a slot never sees a
// new flag with an old warning.
void AuthenticationStore::setSessionStorage(bool memoryOnly, std::optional<QString> warning)
{
    if (memoryOnly == m_sessionIsMemoryOnly && warning == m_storageWarning)
        return;
    m_sessionIsMemoryOnly = memoryOnly;
    m_storageWarning = std::move(warning);
    Q_EMIT sessionStorageChanged();
}

void AuthenticationStore::setRefreshingAccount(int delta)
{
    // A count, so that the flag stays up while any of several overlapping refreshes runs.
    m_accountRefreshes += delta;
    // With two overlapping refreshes the count goes 1, 2, 1, 0 and the flag drops only at the last
    // step. This relies on each +1 being matched by one -1.
    core::publish(
        this, &AuthenticationStore::isRefreshingAccountChanged, m_isRefreshingAccount, m_accountRefreshes > 0);
}

void AuthenticationStore::applyEnrolments(AccountEnrolments enrolments)
{
    core::publish(this, &AuthenticationStore::enrolmentsChanged, m_enrolments, std::move(enrolments));
}

// Ends the session locally and leaves the phase to the caller. Advancing the generation comes
// before the fields are emptied, so loads still running are already cancelled and outdated when
// the slots for the emptied user and enrolments run.
void AuthenticationStore::clearLocalSession()
{
    // Queued behind any save still running, so a sign-in's save cannot outlive this removal.
    core::startDetached(removeStoredTokens(m_tokenStore.get()));
    advanceGeneration();
    m_tokens.reset();
    setUser(std::nullopt);
    applyEnrolments(AccountEnrolments());
    setSessionStorage(false, std::nullopt);
    leaveOffline();
}

// Reached from a failed account load and from a failed renewal. Only a restore is moved on to
// signedIn here; a sign-in under way sets its own phase when it ends.
void AuthenticationStore::keepSessionOffline(const AccountError &error)
{
    // A session the learner cannot use for now is still theirs: dropping it would hide their
    // enrolments and downloads until they sign in again.
    if (m_phase == Phase::restoring)
        setPhase(Phase::signedIn);
    const QString text = error.keptOfflineMessage();
    // Replaces no message but its own: a text set for another reason, such as a failed sign-in,
    // stays visible.
    if (!m_errorMessage || m_errorMessage == m_offlineMessage) {
        m_offlineMessage = text;
        setErrorMessage(text);
    }
    core::publish(this, &AuthenticationStore::isOfflineChanged, m_offline, true);
    if (m_offlineRetry.isActive())
        return; // the renewal and the account load of one try both report it
    m_offlineRetry.start(m_nextOfflineRetry);
    // The wait doubles up to the cap. Starting from 60 seconds, the waits are 60, 120, 240, 300
    // and then 300 again.
    m_nextOfflineRetry = std::min(m_nextOfflineRetry * 2, longestOfflineRetry);
}

// Stops the pending retry and puts the wait back to its first length, so the next outage starts
// with short waits. The error message is cleared only if it is still the one keepSessionOffline
// set.
void AuthenticationStore::leaveOffline()
{
    m_offlineRetry.stop();
    m_nextOfflineRetry = m_offlineRetryDelay;
    if (m_offlineMessage && m_errorMessage == m_offlineMessage)
        setErrorMessage(std::nullopt);
    m_offlineMessage.reset();
    core::publish(this, &AuthenticationStore::isOfflineChanged, m_offline, false);
}

// The session is emptied before the phase changes, so slots that react to signedOut no longer find
// the old user or enrolments.
void AuthenticationStore::endRefusedSession()
{
    clearLocalSession();
    setPhase(Phase::signedOut);
    setErrorMessage(VarnelAuthenticationError::sessionExpired().message());
}

// The number goes up and a fresh token is in place before the old one is cancelled. Whatever the
// cancellation sets off therefore already sees the new generation, and a load started from there
// hangs on the new token instead of the cancelled one.
void AuthenticationStore::advanceGeneration()
{
    ++m_generation;
    std::exchange(m_generationRequests, core::CancelToken()).cancel();
}

// For tokens that begin a session. A renewal assigns m_tokens directly instead, because advancing
// the generation would cancel the very loads that wait for the renewed token.
void AuthenticationStore::installTokens(OAuthTokenSet tokens)
{
    advanceGeneration();
    m_tokens = std::move(tokens);
}

QCoro::Task<> AuthenticationStore::restoreSession()
{
    if (m_didRestore)
        co_return;
    // Set before the first wait, so a second call returns at once even while the first is still
    // reading the store.
    m_didRestore = true;
    const QPointer<AuthenticationStore> self(this);
    quint64 generation = m_generation;
    auto loaded = co_await m_tokenStore->load();
    if (!self || generation != m_generation)
        co_return; // a sign-in, sign-out or reset took over meanwhile
    // An item that cannot be read is also removed, through clearLocalSession; otherwise the next
    // start would fail on it again. The learner simply sees the signed-out state, with no message
    // set here.
    if (!loaded.ok()) {
        clearLocalSession();
        setPhase(Phase::signedOut);
        co_return;
    }
    if (!loaded.value()) {
        setPhase(Phase::signedOut);
        co_return;
    }
    // The stored access token may have expired long ago; that needs no check here, since the
    // account load asks validAccessToken, which renews it first.
    installTokens(*loaded.value());
    co_await loadAccountKeepingSession();
}

// Shared by the restore and the retry timer. The generation comparison after the wait also catches
// a refused renewal, because ending the session advanced the number.
QCoro::Task<> AuthenticationStore::loadAccountKeepingSession()
{
    const QPointer<AuthenticationStore> self(this);
    const quint64 generation = m_generation;
    const core::Result<void, AccountError> account = co_await refreshAccount();
    // A refused renewal has ended the session already; a sign-out or new sign-in took over.
    if (!self || generation != m_generation || account.ok())
        co_return;
    if (isSessionExpired(account.error()))
        endRefusedSession(); // the platform refused even a renewed token
    else
        keepSessionOffline(account.error());
}

QCoro::Task<> AuthenticationStore::signIn(AccountChoice choice)
{
    // A second request during a running sign-in is dropped, so two browser attempts cannot compete
    // for the same phase and tokens.
    if (m_phase == Phase::signingIn)
        co_return;
    setPhase(Phase::signingIn);
    setErrorMessage(std::nullopt);
    const QPointer<AuthenticationStore> self(this);
    const quint64 started = m_generation;
    core::Result<void, AccountError> outcome = co_await runSignIn(choice, started);
    if (!self)
        co_return;
    if (outcome.ok()) {
        // Read again because runSignIn advanced the generation when it installed the tokens; the
        // number noted at the start would no longer match.
        const quint64 generation = m_generation;
        outcome = co_await refreshAccount();
        if (!self || generation != m_generation)
            co_return; // signed out or reset while the account loaded: that state stands
        if (outcome.ok())
            co_return;
    } else if (m_phase != Phase::signingIn) {
        co_return; // a reset ended this sign-in; its phase and message stand
    }
    // The tokens decide the phase. If they were installed and only the account load failed, the
    // learner is signed in and sees the error. If the browser step was cancelled while an earlier
    // session was held, that session's tokens are untouched and the phase returns to signedIn.
    setPhase(m_tokens ? Phase::signedIn : Phase::signedOut);
    if (!outcome.error().isCanceledLogin())
        setErrorMessage(outcome.error().message());
}

// Goes from random values to the authorization URL, the browser, the callback's code and the token
// exchange, then installs and saves the tokens. Until the install, a failure leaves any earlier
// session as it was.
AuthenticationStore::Outcome<void> AuthenticationStore::runSignIn(AccountChoice choice, quint64 generation)
{
    const auto verifierBytes = randomBytes(64);
    const auto stateBytes = randomBytes(32);
    if (!verifierBytes.ok())
        co_return core::fail(AccountError(verifierBytes.error()));
    if (!stateBytes.ok())
        co_return core::fail(AccountError(stateBytes.error()));
    const auto pkce = PKCEParameters::create(verifierBytes.value(), stateBytes.value());
    if (!pkce.ok())
        co_return core::fail(AccountError(pkce.error()));
    // The choice sets two things that belong together: the login prompt requested in the URL and
    // the kind of browser session it opens in.
    const bool different = choice == AccountChoice::Different;
    const auto url
        = m_oauthClient.authorizationURL(pkce.value(), different ? LoginPrompt::Forced : LoginPrompt::IfNeeded);
    if (!url.ok())
        co_return core::fail(AccountError(url.error()));

    const QPointer<AuthenticationStore> self(this);
    const auto callback = co_await m_webAuthorizer->authorize(url.value(),
        m_oauthClient.configuration().callbackScheme(), different ? BrowserSession::Ephemeral : BrowserSession::Shared);
    // The store is gone, so its generation must not be read. The cancelled login is the outcome
    // that callers end without a message.
    if (!self)
        co_return core::fail(AccountError(WebAuthenticationError::canceledLogin()));
    if (generation != m_generation)
        co_return core::fail(sessionEnded());
    CORE_CO_TRY(callback);
    const auto code = authorizationCodeFromCallback(callback.value(), pkce.value().state);
    if (!code.ok())
        co_return core::fail(AccountError(code.error()));

    // The verifier goes out with the code: under PKCE the service accepts the code only from the
    // client whose challenge was in the authorization URL.
    const auto tokens = co_await m_oauthClient.tokenRequest(
        m_oauthClient.authorizationCodeForm(code.value(), pkce.value().verifier), now());
    if (!self)
        co_return core::fail(AccountError(WebAuthenticationError::canceledLogin()));
    if (generation != m_generation)
        co_return core::fail(sessionEnded()); // the fresh tokens are never kept
    CORE_CO_TRY(tokens);
    installTokens(tokens.value());
    // Noted after the install, which itself advanced the generation; a comparison with the number
    // passed in would take this sign-in for an ended one.
    const quint64 installed = m_generation;

    const auto saved = co_await m_tokenStore->save(tokens.value());
    if (!self)
        co_return core::fail(AccountError(WebAuthenticationError::canceledLogin()));
    if (installed != m_generation)
        co_return core::fail(sessionEnded()); // the sign-out queued its removal behind this save
    // A failed save does not fail the sign-in. The tokens are already in use, so the session goes
    // on in memory and the warning tells the learner that it was not stored.
    if (saved.ok())
        setSessionStorage(false, std::nullopt);
    else
        setSessionStorage(true, saved.error().message());
    co_return {};
}

// Reaches the browser step only; a token exchange or account load already running goes on.
void AuthenticationStore::cancelSignIn()
{
    m_webAuthorizer->cancel();
}

QCoro::Task<> AuthenticationStore::signOut()
{
    // Copied first, because clearLocalSession drops the tokens that the service still has to be
    // told about.
    const std::optional<OAuthTokenSet> ending = m_tokens;
    clearLocalSession();
    // The learner is signed out here, before any request. The calls that follow do not change this
    // state, whatever their outcome, so signing out also works without a network.
    setPhase(Phase::signedOut);
    if (!ending)
        co_return;
    // Copies: the store may be gone before the sign-in service answers. The HTTP client is not
    // ours: when it goes first (the app quitting), its aborted request resumes us and the logout
    // must not be sent through it.
    const VarnelOAuthHTTPClient client = m_oauthClient;
    const QPointer<core::HttpClient> http(client.session());
    if (ending->refreshToken)
        co_await client.revoke(*ending->refreshToken);
    if (ending->idToken && http)
        co_await client.endSession(*ending->idToken);
}

// Ends the session without telling the sign-in service. Setting m_didRestore keeps a later
// restoreSession from reading the store, where the removal may still be queued.
void AuthenticationStore::resetLocalSignIn()
{
    clearLocalSession();
    setErrorMessage(std::nullopt);
    setPhase(Phase::signedOut);
    m_didRestore = true;
}

// Wraps the steps with what has to surround them: the refresh count and the link to the
// generation's cancellation. Both are undone on success and failure alike, as long as the store
// exists.
AuthenticationStore::Outcome<void> AuthenticationStore::refreshAccount(core::CancelToken cancel)
{
    const QPointer<AuthenticationStore> self(this);
    setRefreshingAccount(+1);
    const quint64 generation = m_generation;
    // The load's requests end with the caller's token and with this generation.
    const core::CancelToken load = cancel.child();
    const QMetaObject::Connection link = m_generationRequests.onCancel(this, [load] { load.cancel(); });
    core::Result<void, AccountError> outcome = co_await refreshAccountSteps(generation, load);
    if (self) {
        // m_generationRequests outlives a single load, so without this the handlers of finished
        // loads would pile up on it until the session ends.
        QObject::disconnect(link);
        setRefreshingAccount(-1);
    }
    co_return outcome;
}

// Makes at most two attempts with one renewal between them. Only a refused token leads to the
// second one; any other failure is returned at once, and so is a second refusal, which
// loadAccountKeepingSession takes as the end of the session.
AuthenticationStore::Outcome<void> AuthenticationStore::refreshAccountSteps(
    quint64 generation, core::CancelToken cancel)
{
    const QPointer<AuthenticationStore> self(this);
    const TokenOutcome token = co_await validAccessToken();
    if (!self)
        co_return core::fail(sessionEnded());
    CORE_CO_TRY(token);
    // Waiting for a token does not react to cancellation, since a renewal may be shared with other
    // callers, so the cancellation is noticed here, before any account request is sent.
    if (cancel.isCancelled())
        co_return core::fail(loadCancelled(generation == m_generation));
    core::Result<void, AccountError> attempt = co_await accountAttempt(token.value(), generation, cancel);
    if (!self || generation != m_generation || attempt.ok() || !isSessionExpired(attempt.error()))
        co_return attempt;
    // The platform refused the token: one renewal, one more attempt.
    const TokenOutcome renewed = co_await refreshAccessToken();
    if (!self)
        co_return core::fail(sessionEnded());
    CORE_CO_TRY(renewed);
    if (cancel.isCancelled())
        co_return core::fail(loadCancelled(generation == m_generation));
    co_return co_await accountAttempt(renewed.value(), generation, cancel);
}

AuthenticationStore::Outcome<void> AuthenticationStore::accountAttempt(
    QString accessToken, quint64 generation, core::CancelToken cancel)
{
    // The session may have changed while the token was obtained; the old token must not load an
    // account into the new session.
    if (generation != m_generation)
        co_return core::fail(sessionEnded());
    const QPointer<AuthenticationStore> self(this);
    const AuthenticatedAPIClient client = m_apiClient;
    // A token of its own lets a failed profile request stop the ids request without cancelling the
    // caller's load.
    const core::CancelToken idsCancel = cancel.child();
    // Both requests are under way before either is awaited.
    QCoro::Task<core::Result<VarnelUser, AccountError>> profileRequest = client.currentUser(accessToken, cancel);
    QCoro::Task<core::Result<QSet<qint64>, AccountError>> idsRequest = client.enrolledIDs(accessToken, idsCancel);

    const core::Result<VarnelUser, AccountError> profile = co_await std::move(profileRequest);
    if (!self || generation != m_generation || cancel.isCancelled()) {
        idsCancel.cancel();
        core::discardResult(co_await std::move(idsRequest), "the cancelled request only has to finish");
        co_return core::fail(loadCancelled(self && generation == m_generation));
    }
    if (!profile.ok()) {
        idsCancel.cancel();
        core::discardResult(co_await std::move(idsRequest), "the cancelled request only has to finish");
        co_return core::fail(profile.error());
    }
    // Published as soon as it arrives, so the profile can be shown before the enrolments. If the
    // ids then fail, the user stays set although the load fails.
    setUser(profile.value());

    const core::Result<QSet<qint64>, AccountError> ids = co_await std::move(idsRequest);
    if (!self || generation != m_generation || cancel.isCancelled())
        co_return core::fail(loadCancelled(self && generation == m_generation));
    CORE_CO_TRY(ids);
    // The enrolments are copied, changed and published as a whole, so observers do not see a
    // half-applied reply.
    AccountEnrolments withIDs = m_enrolments;
    withIDs.applyEnrolledIDs(ids.value());
    applyEnrolments(std::move(withIDs));

    // Has to follow the ids: the Lernit rows replace the id set, and applying the ids afterwards
    // would put the older source back. It reports no result, so a failed enrolment list does not
    // fail the account load.
    co_await loadEnrolments(accessToken, generation, cancel);
    if (!self || generation != m_generation || cancel.isCancelled())
        co_return core::fail(loadCancelled(self && generation == m_generation));
    leaveOffline();
    setPhase(Phase::signedIn);
    co_return {};
}

QCoro::Task<> AuthenticationStore::loadEnrolments(QString accessToken, quint64 generation, core::CancelToken cancel)
{
    const QPointer<AuthenticationStore> self(this);
    const AuthenticatedAPIClient client = m_apiClient;
    auto lernitsRequest = client.enrolledLernits(accessToken, cancel);
    auto coursesRequest = client.enrolledCourses(accessToken, cancel);
    // A failed enrolment request only leaves its fields as they were.
    const auto lernits = co_await std::move(lernitsRequest);
    if (self && generation == m_generation && !cancel.isCancelled() && lernits.ok()) {
        // Copied after the wait, not before the requests, so changes made to the enrolments in the
        // meantime are not overwritten.
        AccountEnrolments next = m_enrolments;
        next.applyLernitEnrolments(lernits.value().lernits);
        applyEnrolments(std::move(next));
    }
    const auto courses = co_await std::move(coursesRequest);
    if (self && generation == m_generation && !cancel.isCancelled() && courses.ok()) {
        AccountEnrolments next = m_enrolments;
        next.applyCourseEnrolments(courses.value().courses);
        applyEnrolments(std::move(next));
    }
}

// Fetches with the current token and, if it is refused, once more with a renewed one. The
// generation is compared after each wait, so a reply obtained for one session is not handed out
// during the next.
AuthenticationStore::Outcome<QList<catalogue::LernitComponent>> AuthenticationStore::components(qint64 lernitID)
{
    const QPointer<AuthenticationStore> self(this);
    const quint64 generation = m_generation;
    const AuthenticatedAPIClient client = m_apiClient;
    const TokenOutcome token = co_await validAccessToken();
    if (!self || generation != m_generation)
        co_return core::fail(sessionEnded());
    CORE_CO_TRY(token);
    auto first = co_await client.components(lernitID, token.value());
    if (!self || generation != m_generation)
        co_return core::fail(sessionEnded());
    // Success and failures other than a refused token go straight back to the caller; renewing
    // would not help them.
    if (first.ok() || !isSessionExpired(first.error()))
        co_return first;
    const TokenOutcome renewed = co_await refreshAccessToken();
    if (!self || generation != m_generation)
        co_return core::fail(sessionEnded());
    CORE_CO_TRY(renewed);
    auto second = co_await client.components(lernitID, renewed.value());
    if (!self || generation != m_generation)
        co_return core::fail(sessionEnded());
    co_return second;
}

AuthenticationStore::Outcome<QString> AuthenticationStore::validAccessToken()
{
    if (!m_tokens)
        co_return core::fail(AccountError(VarnelAuthenticationError::unauthenticated()));
    // The limit itself counts as too late: at 12:00:00 a token that expires at 12:01:00 is
    // renewed, while one that expires at 12:01:01 is returned as it is.
    if (m_tokens->expiresAt <= now().addSecs(renewalMarginSeconds))
        co_return co_await refreshAccessToken();
    co_return QString(m_tokens->accessToken);
}

// The caller names the token that was refused. If two requests fail with T1 and the first has
// already brought in T2, the second finds that T1 is no longer current and receives T2.
AuthenticationStore::Outcome<QString> AuthenticationStore::renewAfterRejection(QString rejectedToken)
{
    if (!m_tokens)
        co_return core::fail(AccountError(VarnelAuthenticationError::unauthenticated()));
    // Several requests refused with the same token share one renewal; one that reports a token
    // already replaced gets the new one without a second renewal.
    if (m_tokens->accessToken != rejectedToken)
        co_return co_await validAccessToken();
    co_return co_await refreshAccessToken();
}

// Joins the renewal already running for this session or starts one, so overlapping callers send a
// single refresh request and receive the same outcome.
AuthenticationStore::Outcome<QString> AuthenticationStore::refreshAccessToken()
{
    // A renewal of an ended session is not joined: its outcome belongs to that session.
    if (m_refreshTask && m_refreshTask->generation == m_generation)
        co_return co_await m_refreshTask->outcome.wait();
    const core::SharedResult<TokenOutcome> outcome;
    // Recorded before the renewal starts, because it can finish without waiting, for example when
    // there is no refresh token. Recorded afterwards, the finished task would stay behind and
    // later callers would join it.
    m_refreshTask = RunningRefresh {outcome, m_generation};
    // Not awaited here: it runs to its end even when this caller's frame is gone, and it always
    // sets the shared outcome.
    core::startDetached(performTokenRefresh(outcome, m_generation));
    co_return co_await outcome.wait();
}

// Every way out passes through finish, directly or by way of fail; a path that skipped it would
// leave the waiting callers suspended.
QCoro::Task<> AuthenticationStore::performTokenRefresh(core::SharedResult<TokenOutcome> outcome, quint64 generation)
{
    const QPointer<AuthenticationStore> self(this);
    const auto finish = [&](TokenOutcome result) {
        // Removes only its own entry, since a newer session may have recorded a renewal of its own
        // while this one was waiting.
        if (self && m_refreshTask && m_refreshTask->generation == generation)
            m_refreshTask.reset();
        outcome.set(std::move(result));
    };
    const auto fail = [&] {
        // Only the session this renewal belonged to ends; a newer one is left alone.
        if (self && generation == m_generation)
            endRefusedSession();
        // Comes after the session has ended, so callers resumed by the outcome already see the new
        // generation and leave the state alone.
        finish(core::fail(sessionEnded()));
    };
    if (!m_tokens || !m_tokens->refreshToken) {
        fail();
        co_return;
    }
    // Copies, because the tokens can be replaced or dropped while the request runs, and the old
    // values are needed for the merge below.
    const OAuthTokenSet current = *m_tokens;
    const VarnelOAuthHTTPClient client = m_oauthClient;
    const auto renewed = co_await client.refresh(*current.refreshToken, now());
    // Covers the outcomes after which this session has no future: the store is gone, another
    // session took over, or the service refused the refresh token itself. The lambda sorts out
    // which of them may still change state.
    if (!self || generation != m_generation || (!renewed.ok() && refusesGrant(renewed.error()))) {
        fail();
        co_return;
    }
    if (!renewed.ok()) {
        // No network or a failing service says nothing about the refresh token: keep it.
        keepSessionOffline(renewed.error());
        finish(core::fail(renewed.error()));
        co_return;
    }
    // The service may answer with just a new access token. What it leaves out is carried over;
    // without the old refresh token the next renewal would have nothing to send and would end the
    // session.
    OAuthTokenSet merged = renewed.value();
    if (!merged.refreshToken)
        merged.refreshToken = current.refreshToken;
    if (!merged.idToken)
        merged.idToken = current.idToken;
    if (!merged.refreshExpiresAt)
        merged.refreshExpiresAt = current.refreshExpiresAt;
    const auto saved = co_await m_tokenStore->save(merged);
    if (!self || generation != m_generation || !saved.ok()) {
        fail();
        co_return;
    }
    // The generation stays the same, so account loads waiting for this token carry on with it.
    m_tokens = merged;
    finish(QString(merged.accessToken));
}

} // namespace account
