#include "AuthenticationStore.h"

#include "AuthorizationCallback.h"
#include "PKCEParameters.h"
#include "VarnelWebAuthenticationSession.h"
#include "core/Publish.h"

#include <QDateTime>
#include <QPointer>

#include <limits>

namespace account {

AuthenticationStore::AuthenticationStore(std::unique_ptr<OAuthTokenPersisting> tokenStore,
    VarnelOAuthHTTPClient oauthClient, AuthenticatedAPIClient apiClient, std::unique_ptr<WebAuthorizing> webAuthorizer,
    QObject *parent)
    : QObject(parent), m_tokenStore(std::move(tokenStore)), m_oauthClient(std::move(oauthClient)),
      m_apiClient(std::move(apiClient)), m_webAuthorizer(std::move(webAuthorizer))
{ }

AuthenticationStore::~AuthenticationStore() = default;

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

void AuthenticationStore::setPhase(Phase phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged(phase);
}

void AuthenticationStore::setSessionStorage(bool memoryOnly, std::optional<QString> warning)
{
    if (memoryOnly == m_sessionIsMemoryOnly && warning == m_storageWarning)
        return;
    m_sessionIsMemoryOnly = memoryOnly;
    m_storageWarning = std::move(warning);
    Q_EMIT sessionStorageChanged();
}

void AuthenticationStore::clearLocalSession()
{
    // Forgets this device's session in memory; the saved item is left for the full session
    // lifecycle to manage.
    m_tokens.reset();
    const bool hadUser = m_user.has_value();
    m_user.reset();
    const bool hadEnrolments = !m_enrolledLernitIDs.isEmpty() || !m_enrolledCourseIDs.isEmpty()
        || !m_enrolledLernits.isEmpty() || !m_enrolledCourses.isEmpty() || !m_certificates.isEmpty()
        || !m_courseCertificates.isEmpty();
    m_enrolledLernitIDs.clear();
    m_enrolledCourseIDs.clear();
    m_enrolledLernits.clear();
    m_enrolledCourses.clear();
    m_certificates.clear();
    m_courseCertificates.clear();
    setSessionStorage(false, std::nullopt);
    if (hadUser)
        Q_EMIT userChanged();
    if (hadEnrolments)
        Q_EMIT enrolmentsChanged();
}

QCoro::Task<> AuthenticationStore::restoreSession()
{
    if (m_didRestore)
        co_return;
    m_didRestore = true;
    const QPointer<AuthenticationStore> self(this);
    auto loaded = co_await m_tokenStore->load();
    if (!self)
        co_return;
    if (!loaded.ok()) {
        clearLocalSession();
        setPhase(Phase::signedOut);
        co_return;
    }
    m_tokens = loaded.value();
    setPhase(m_tokens ? Phase::signedIn : Phase::signedOut);
}

QCoro::Task<> AuthenticationStore::signIn(AccountChoice choice)
{
    if (m_phase == Phase::signingIn)
        co_return;
    setPhase(Phase::signingIn);
    setErrorMessage(std::nullopt);
    const QPointer<AuthenticationStore> self(this);
    const core::Result<void, AccountError> outcome = co_await runSignIn(choice);
    if (!self)
        co_return;
    setPhase(m_tokens ? Phase::signedIn : Phase::signedOut);
    if (!outcome.ok() && !outcome.error().isCanceledLogin())
        setErrorMessage(outcome.error().description());
}

QCoro::Task<core::Result<void, AccountError>> AuthenticationStore::runSignIn(AccountChoice choice)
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
    const bool different = choice == AccountChoice::Different;
    const auto url
        = m_oauthClient.authorizationURL(pkce.value(), different ? LoginPrompt::Forced : LoginPrompt::IfNeeded);
    if (!url.ok())
        co_return core::fail(AccountError(url.error()));

    const QPointer<AuthenticationStore> self(this);
    const auto callback = co_await m_webAuthorizer->authorize(url.value(),
        m_oauthClient.configuration().callbackScheme(), different ? BrowserSession::Ephemeral : BrowserSession::Shared);
    if (!self)
        co_return core::fail(AccountError(WebAuthenticationError::canceledLogin()));
    if (!callback.ok())
        co_return core::fail(callback.error());
    const auto code = authorizationCodeFromCallback(callback.value(), pkce.value().state);
    if (!code.ok())
        co_return core::fail(AccountError(code.error()));

    const auto tokens = co_await m_oauthClient.tokenRequest(
        m_oauthClient.authorizationCodeForm(code.value(), pkce.value().verifier), QDateTime::currentDateTimeUtc());
    if (!self)
        co_return core::fail(AccountError(WebAuthenticationError::canceledLogin()));
    if (!tokens.ok())
        co_return core::fail(tokens.error());
    m_tokens = tokens.value();

    const auto saved = co_await m_tokenStore->save(tokens.value());
    if (!self)
        co_return core::fail(AccountError(WebAuthenticationError::canceledLogin()));
    if (saved.ok())
        setSessionStorage(false, std::nullopt);
    else
        setSessionStorage(true, saved.error().description());
    co_return {};
}

void AuthenticationStore::cancelSignIn()
{
    if (auto *session = dynamic_cast<VarnelWebAuthenticationSession *>(m_webAuthorizer.get()))
        session->cancel();
}

std::optional<catalogue::LernitCertificate> AuthenticationStore::certificateForCourse(qint64 courseID) const
{
    const auto found = m_courseCertificates.constFind(courseID);
    if (found == m_courseCertificates.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<catalogue::LernitCertificate> AuthenticationStore::certificateForLernit(qint64 lernitID) const
{
    const auto found = m_certificates.constFind(lernitID);
    if (found == m_certificates.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<std::pair<int, int>> AuthenticationStore::courseProgress(const catalogue::VarnelCourse &course) const
{
    int passed = 0;
    for (const catalogue::LinkedLernit &linked : course.linkedLernits()) {
        const auto certificate = certificateForLernit(linked.id);
        if (certificate && certificate->passed)
            ++passed;
    }
    qint64 total = course.linkedLernits().size();
    std::optional<qint64> stated = course.chapterCount();
    for (const catalogue::VarnelCourse &enrolled : m_enrolledCourses) {
        if (enrolled.id() == course.id()) {
            if (enrolled.chapterCount())
                stated = enrolled.chapterCount();
            break;
        }
    }
    if (stated)
        total = std::max(total, *stated);
    total = std::max<qint64>(total, passed);
    if (total == 0)
        return std::nullopt;
    return std::pair<int, int>(passed, int(std::min<qint64>(total, std::numeric_limits<int>::max())));
}

QList<QUrl> AuthenticationStore::quizURLsForCourse(qint64 courseID) const
{
    for (const catalogue::VarnelCourse &enrolled : m_enrolledCourses) {
        if (enrolled.id() == courseID)
            return enrolled.quizURLs();
    }
    return {};
}

std::optional<QUrl> AuthenticationStore::nextCourseQuizURL(qint64 courseID) const
{
    QSet<QUrl> passedQuizzes;
    for (const catalogue::Lernit &lernit : m_enrolledLernits) {
        const auto certificate = certificateForLernit(lernit.id());
        if (certificate && certificate->passed) {
            for (const QUrl &quiz : lernit.quizURLs())
                passedQuizzes.insert(quiz);
        }
    }
    for (const QUrl &quiz : quizURLsForCourse(courseID)) {
        if (!passedQuizzes.contains(quiz))
            return quiz;
    }
    return std::nullopt;
}

} // namespace account
