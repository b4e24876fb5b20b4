#pragma once

// VarnelOAuthHTTPClient: the OAuth 2.0 / OpenID Connect wire protocol with the platform's sign-in
// service: the authorisation URL (authorisation code with PKCE, S256), form-encoded grants to the
// token endpoint, revocation of a refresh token and the end of the server-side session.
//
// Thread: GUI thread (the HTTP client's). A copyable value; `session` is not owned and must outlive
// every call. Calls may run concurrently. Cancellation: the CancelToken aborts the request; the
// grant then ends with the HTTP client's cancellation error.
// Safety: every request goes over https only (the HTTP client refuses anything else and follows no
// redirect, so a 3xx from the token endpoint is a refusal); server error texts are kept with the
// secrets this client sent masked out; nothing here logs.

#include "AccountError.h"
#include "OAuthConfiguration.h"
#include "OAuthTokenSet.h"
#include "PKCEParameters.h"
#include "VarnelAuthenticationError.h"
#include "core/CancelToken.h"
#include "core/HttpTypes.h"
#include "core/Result.h"

#include <QCoroTask>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QUrl>

namespace core {
class HttpClient;
}

namespace account {

enum class LoginPrompt {
    IfNeeded, // an existing sign-in at the service may be reused
    Forced, // "prompt=login": ask for the credentials again
};

class VarnelOAuthHTTPClient
{
public:
    using Form = QMap<QString, QString>;

    VarnelOAuthHTTPClient(OAuthConfiguration configuration, core::HttpClient *session);

    const OAuthConfiguration &configuration() const { return m_configuration; }
    core::HttpClient *session() const { return m_session; }

    // The page to open: the configured authorisation URL with exactly client_id, redirect_uri,
    // response_type, scope, code_challenge, code_challenge_method, state and, when forced,
    // prompt=login last. Fails with invalidAuthorizationResponse when no https URL can be formed.
    core::Result<QUrl, VarnelAuthenticationError> authorizationURL(
        const PKCEParameters &pkce, LoginPrompt prompt) const;

    // The form of the authorisation-code grant.
    Form authorizationCodeForm(const QString &code, const QString &verifier) const;

    // POSTs the form to the token endpoint; `now` is read by the caller before the call and the
    // expiries count from it. Errors: the HTTP client's transport error unchanged;
    // tokenExchangeFailed for a status outside 2xx; the decoder's error for a 2xx reply that is not
    // a valid token reply.
    QCoro::Task<core::Result<OAuthTokenSet, AccountError>> tokenRequest(
        Form form, QDateTime now, core::CancelToken cancel = {}) const;
    QCoro::Task<core::Result<OAuthTokenSet, AccountError>> refresh(
        QString refreshToken, QDateTime now, core::CancelToken cancel = {}) const;

    // The second half of tokenRequest. `sentSecrets` are masked out of a server's error text.
    static core::Result<OAuthTokenSet, AccountError> decodeTokenResponse(
        const core::HttpResponse &reply, const QDateTime &now, const QStringList &sentSecrets = {});

    // Best effort: never fail; the reply and any failure are ignored.
    QCoro::Task<void> revoke(QString token, core::CancelToken cancel = {}) const;
    QCoro::Task<void> endSession(QString idToken, core::CancelToken cancel = {}) const;

private:
    OAuthConfiguration m_configuration;
    core::HttpClient *m_session;
};

} // namespace account
