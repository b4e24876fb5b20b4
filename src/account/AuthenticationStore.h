#pragma once

// AuthenticationStore: the one place that knows whether the learner is signed in, shared by every
// screen. It restores the saved session once per launch, runs the interactive sign-in (PKCE in the
// desktop's browser, code exchange, saving the tokens), and holds the learner's profile,
// enrolments and certificates with the queries over them.
//
// This version builds the construction, the published state, restore and sign-in; loading the
// profile and enrolments (the account refresh) is not part of it yet, so after a restore or sign-in
// with tokens the phase is signedIn with no user and empty enrolments.
//
// Thread: GUI thread. Ownership: a QObject owning the token store and the web authorizer it is
// given. Signals: one per published field, each only on a change. Nothing here fails: operations
// end in a phase and, for a failed sign-in, an error message.

#include "AccountEnrolments.h"
#include "AuthenticatedAPIClient.h"
#include "OAuthTokenPersisting.h"
#include "OAuthTokenSet.h"
#include "VarnelOAuthHTTPClient.h"
#include "VarnelUser.h"
#include "WebAuthorizing.h"
#include "catalogue/Lernit.h"
#include "catalogue/LernitCertificate.h"
#include "catalogue/VarnelCourse.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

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

    AuthenticationStore(std::unique_ptr<OAuthTokenPersisting> tokenStore, VarnelOAuthHTTPClient oauthClient,
        AuthenticatedAPIClient apiClient, std::unique_ptr<WebAuthorizing> webAuthorizer, QObject *parent = nullptr);
    ~AuthenticationStore() override;

    Phase phase() const { return m_phase; }
    const std::optional<VarnelUser> &user() const { return m_user; }
    // The signed-in account's identifier, or none.
    std::optional<QString> userID() const;
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    void setErrorMessage(std::optional<QString> message);
    bool isRefreshingAccount() const { return m_isRefreshingAccount; }
    bool sessionIsMemoryOnly() const { return m_sessionIsMemoryOnly; }
    const std::optional<QString> &storageWarning() const { return m_storageWarning; }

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

    // Once per launch (later calls return at once): loads the saved tokens. A load error or no
    // tokens ends signedOut; tokens end signedIn.
    QCoro::Task<> restoreSession();
    // The interactive sign-in; returns when it has ended in any way. Returns at once while a
    // sign-in runs. A cancelled sign-in sets no message; any other failure sets errorMessage.
    QCoro::Task<> signIn(AccountChoice choice);
    // The learner gave up on a sign-in whose browser page they closed: ends it as cancelled.
    void cancelSignIn();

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

private:
    void setPhase(Phase phase);
    void setSessionStorage(bool memoryOnly, std::optional<QString> warning);
    void clearLocalSession();
    // The sign-in's steps up to the saved token set.
    QCoro::Task<core::Result<void, AccountError>> runSignIn(AccountChoice choice);

    std::unique_ptr<OAuthTokenPersisting> m_tokenStore;
    VarnelOAuthHTTPClient m_oauthClient;
    AuthenticatedAPIClient m_apiClient;
    std::unique_ptr<WebAuthorizing> m_webAuthorizer;

    Phase m_phase = Phase::restoring;
    std::optional<VarnelUser> m_user;
    std::optional<QString> m_errorMessage;
    bool m_isRefreshingAccount = false;
    std::optional<OAuthTokenSet> m_tokens;
    bool m_didRestore = false;
    bool m_sessionIsMemoryOnly = false;
    std::optional<QString> m_storageWarning;
    AccountEnrolments m_enrolments;
};

} // namespace account
