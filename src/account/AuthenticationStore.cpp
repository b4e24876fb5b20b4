#include "AuthenticationStore.h"

#include "AuthorizationCallback.h"
#include "PKCEParameters.h"
#include "VarnelWebAuthenticationSession.h"
#include "core/Publish.h"

#include <QDateTime>
#include <QPointer>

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
    setSessionStorage(false, std::nullopt);
    if (hadUser)
        Q_EMIT userChanged();
    applyEnrolments(AccountEnrolments());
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

void AuthenticationStore::applyEnrolments(AccountEnrolments enrolments)
{
    core::publish(this, &AuthenticationStore::enrolmentsChanged, m_enrolments, std::move(enrolments));
}

} // namespace account
