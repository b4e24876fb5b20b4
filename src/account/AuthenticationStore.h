#pragma once

// AuthenticationStore: the one place that knows whether the learner is signed in, shared by every
// screen. It restores the saved session once per launch, runs the interactive sign-in (PKCE in the
// desktop's browser, code exchange, saving the tokens), hands out a valid access token to every
// caller of the platform API (renewing it when 60 seconds or less remain, one renewal at a time for
// all callers), loads the learner's profile and enrolments, and signs out.
//
// Sessions have a generation: a sign-in that installs new tokens, a sign-out, a reset and a failed
// renewal start a new one. Work begun under an older generation (a renewal, an account load, a
// components request, a sign-in overtaken by a reset) changes nothing when it finishes late; its
// caller gets sessionExpired.
//
// A session survives a sign-in service or platform that cannot be reached or fails: the tokens stay
// (saved and in memory), the phase is signedIn, isOffline is true with errorMessage saying so, and
// the account load is tried again later. Only the service refusing the refresh token, or the
// platform refusing a renewed token, ends the session, and errorMessage then says so.
//
// Thread: GUI thread. Ownership: a QObject owning the token store and the web authorizer it is
// given; the OAuth and API clients are values whose HTTP client must outlive the store. Signals: one
// per published field (enrolmentsChanged for all the enrolment data), each only on a change.
// Cancellation: sign-in ends when the web authorizer's attempt is cancelled. An account load ends
// when its caller's CancelToken is cancelled (its requests are aborted; it fails with the
// cancellation error and applies nothing more), and when a new generation starts (its requests
// are aborted; it fails with sessionExpired). A running renewal is shared and never cancelled.

#include "AccountEnrolments.h"
#include "AuthenticatedAPIClient.h"
#include "OAuthTokenPersisting.h"
#include "OAuthTokenSet.h"
#include "VarnelOAuthHTTPClient.h"
#include "VarnelUser.h"
#include "WebAuthorizing.h"
#include "catalogue/LernitComponent.h"
#include "core/SharedResult.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace account {

enum class AccountChoice {
    Current, // reuse a sign-in the browser may still have
    Different, // force the login prompt in a private browser session
};

class AuthenticationStore : public QObject
{
    Q_OBJECT
public:
    enum class Phase {
        restoring,
        signedOut,
        signingIn,
        signedIn,
    };
    Q_ENUM(Phase)

    using Clock = std::function<QDateTime()>;
    template <class T> using Outcome = QCoro::Task<core::Result<T, AccountError>>;

    AuthenticationStore(std::unique_ptr<OAuthTokenPersisting> tokenStore, VarnelOAuthHTTPClient oauthClient,
        AuthenticatedAPIClient apiClient, std::unique_ptr<WebAuthorizing> webAuthorizer, QObject *parent = nullptr);
    ~AuthenticationStore() override;

    // The time the token expiries are compared with (UTC); tests fix it.
    void setClock(Clock clock);

    Phase phase() const { return m_phase; }
    const std::optional<VarnelUser> &user() const { return m_user; }
    // The signed-in account's identifier, or none.
    std::optional<QString> userID() const;
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    void setErrorMessage(std::optional<QString> message);
    bool isRefreshingAccount() const { return m_isRefreshingAccount; }
    bool sessionIsMemoryOnly() const { return m_sessionIsMemoryOnly; }
    const std::optional<QString> &storageWarning() const { return m_storageWarning; }
    void clearStorageWarning();
    bool hasTokens() const { return m_tokens.has_value(); }
    // The session is kept while its account could not be loaded or its token renewed.
    bool isOffline() const { return m_offline; }
    // The first wait before an offline session is tried again; each failed try doubles it up to
    // five minutes. Tests shorten it.
    void setOfflineRetryDelay(std::chrono::milliseconds delay);
    quint64 sessionGeneration() const { return m_generation; }

    const AccountEnrolments &enrolments() const { return m_enrolments; }
    const QSet<qint64> &enrolledLernitIDs() const { return m_enrolments.enrolledLernitIDs(); }
    const QSet<qint64> &enrolledCourseIDs() const { return m_enrolments.enrolledCourseIDs(); }
    const QList<catalogue::Lernit> &enrolledLernits() const { return m_enrolments.enrolledLernits(); }
    const QList<catalogue::VarnelCourse> &enrolledCourses() const { return m_enrolments.enrolledCourses(); }
    const QHash<qint64, catalogue::LernitCertificate> &certificates() const { return m_enrolments.certificates(); }
    const QHash<qint64, catalogue::LernitCertificate> &courseCertificates() const
    {
        return m_enrolments.courseCertificates();
    }
    // Replaces the enrolment data and publishes enrolmentsChanged when it differs. The account
    // refresh applies its replies through this; tests of the screens fill the store with it.
    void applyEnrolments(AccountEnrolments enrolments);

    OAuthTokenPersisting *tokenStore() const { return m_tokenStore.get(); }
    WebAuthorizing *webAuthorizer() const { return m_webAuthorizer.get(); }
    const VarnelOAuthHTTPClient &oauthClient() const { return m_oauthClient; }
    const AuthenticatedAPIClient &apiClient() const { return m_apiClient; }

    // Once per launch (later calls return at once): loads the saved tokens and the account. Without
    // network or with the service failing the session is kept offline; refused tokens are deleted
    // and the learner is told; a token store that cannot be read ends signedOut without a message.
    QCoro::Task<> restoreSession();
    // The interactive sign-in; returns when it has ended in any way. Returns at once while a
    // sign-in runs. A cancelled sign-in sets no message; any other failure sets errorMessage.
    QCoro::Task<> signIn(AccountChoice choice);
    // The learner gave up on a sign-in whose browser page they closed: ends it as cancelled.
    void cancelSignIn();
    // Forgets the session here at once (phase signedOut), then revokes the refresh token and ends
    // the session at the sign-in service, best effort.
    QCoro::Task<> signOut();
    // Forgets the session here without telling the sign-in service; no restore runs afterwards in
    // this launch.
    void resetLocalSignIn();

    // The current access token, renewed first when it expires within 60 seconds. Errors:
    // unauthenticated when signed out; sessionExpired when the renewal failed (the learner is then
    // signed out) or the session ended while it ran; the transport or service error when the
    // renewal could not be done (the session stays, offline).
    Outcome<QString> validAccessToken();
    // A token to retry with after the platform refused `rejectedToken` with 401. When the held
    // token is no longer `rejectedToken` (a renewal replaced it meanwhile) it is the held one, as
    // validAccessToken gives it; otherwise one renewal, joined with any renewal in flight. Errors
    // as validAccessToken.
    Outcome<QString> renewAfterRejection(QString rejectedToken);
    // Loads profile, enrolled ids and enrolments; on success the phase is signedIn. One renewal and
    // retry when the platform answers 401. Cancelling `cancel` aborts its requests; the phase and
    // whatever was not applied yet stay as they were.
    Outcome<void> refreshAccount(core::CancelToken cancel = {});
    // One Lernit's components for the signed-in learner, with one renewal and retry on 401.
    Outcome<QList<catalogue::LernitComponent>> components(qint64 lernitID);

    // The queries of AccountEnrolments over the store's current data.
    QList<catalogue::Lernit> enrolledLernitsWithCatalogue(const QList<catalogue::Lernit> &catalogue) const
    {
        return m_enrolments.enrolledLernitsWithCatalogue(catalogue);
    }
    std::optional<catalogue::LernitCertificate> certificateForCourse(qint64 courseID) const
    {
        return m_enrolments.certificateForCourse(courseID);
    }
    std::optional<catalogue::LernitCertificate> certificateForLernit(qint64 lernitID) const
    {
        return m_enrolments.certificateForLernit(lernitID);
    }
    // (passed, total) of a course, or none when the total is 0.
    std::optional<std::pair<int, int>> courseProgress(const catalogue::VarnelCourse &course) const
    {
        return m_enrolments.courseProgress(course);
    }
    std::optional<QUrl> quizURLForLernit(qint64 lernitID) const { return m_enrolments.quizURLForLernit(lernitID); }
    QList<QUrl> quizURLsForCourse(qint64 courseID) const { return m_enrolments.quizURLsForCourse(courseID); }
    std::optional<QUrl> nextCourseQuizURL(qint64 courseID) const { return m_enrolments.nextCourseQuizURL(courseID); }

Q_SIGNALS:
    void phaseChanged(account::AuthenticationStore::Phase phase);
    void userChanged();
    void errorMessageChanged();
    void isRefreshingAccountChanged();
    void sessionStorageChanged();
    void enrolmentsChanged();
    void isOfflineChanged();

private:
    using TokenOutcome = core::Result<QString, AccountError>;

    void setPhase(Phase phase);
    void setUser(std::optional<VarnelUser> user);
    void setSessionStorage(bool memoryOnly, std::optional<QString> warning);
    void setRefreshingAccount(int delta);
    // Drops tokens and learner data, deletes the saved item and starts a new generation.
    void clearLocalSession();
    void installTokens(OAuthTokenSet tokens);
    QDateTime now() const { return m_clock(); }

    // The sign-in's steps up to the saved token set.
    Outcome<void> runSignIn(AccountChoice choice, quint64 generation);
    Outcome<QString> refreshAccessToken();
    QCoro::Task<> performTokenRefresh(core::SharedResult<TokenOutcome> outcome, quint64 generation);
    Outcome<void> refreshAccountSteps(quint64 generation, core::CancelToken cancel);
    Outcome<void> accountAttempt(QString accessToken, quint64 generation, core::CancelToken cancel);
    QCoro::Task<> loadEnrolments(QString accessToken, quint64 generation, core::CancelToken cancel);
    // Ends the running account loads' requests and starts a new generation.
    void advanceGeneration();
    // Loads the account; keeps the session offline when that fails for any reason but a refusal.
    QCoro::Task<> loadAccountKeepingSession();
    void keepSessionOffline(const AccountError &error);
    void leaveOffline();
    // The session was refused: forgets it and tells the learner.
    void endRefusedSession();

    std::unique_ptr<OAuthTokenPersisting> m_tokenStore;
    VarnelOAuthHTTPClient m_oauthClient;
    AuthenticatedAPIClient m_apiClient;
    std::unique_ptr<WebAuthorizing> m_webAuthorizer;
    Clock m_clock;

    Phase m_phase = Phase::restoring;
    std::optional<VarnelUser> m_user;
    std::optional<QString> m_errorMessage;
    bool m_isRefreshingAccount = false;
    int m_accountRefreshes = 0;
    std::optional<OAuthTokenSet> m_tokens;
    bool m_didRestore = false;
    quint64 m_generation = 0;
    core::CancelToken m_generationRequests; // cancelled when the generation advances
    struct RunningRefresh
    {
        core::SharedResult<TokenOutcome> outcome;
        quint64 generation = 0;
    };
    std::optional<RunningRefresh> m_refreshTask;
    bool m_sessionIsMemoryOnly = false;
    std::optional<QString> m_storageWarning;
    AccountEnrolments m_enrolments;
    bool m_offline = false;
    std::optional<QString> m_offlineMessage; // the errorMessage the offline state put up
    std::chrono::milliseconds m_offlineRetryDelay {30000};
    std::chrono::milliseconds m_nextOfflineRetry {30000};
    QTimer m_offlineRetry;
};

} // namespace account
