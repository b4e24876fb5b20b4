/*
 * Builds the sign-in page's URL, posts grants to the token endpoint and turns the replies into a
 * token set or an error. Both grants share tokenRequest: the caller passes it the form from
 * authorizationCodeForm, while refresh fills in its own. decodeTokenResponse then sorts the reply
 * by status, and decodeTokenBody reads the JSON of a successful one. revoke and endSession use the
 * same HTTP session but drop the outcome. Each request's URL is checked for https before anything
 * is sent.
 */
#include "VarnelOAuthHTTPClient.h"

#include "FormEncoding.h"
#include "SecretMask.h"
#include "core/HttpClient.h"
#include "core/JsonRead.h"

#include <cmath>

namespace account {

namespace {

constexpr auto tokenTimeout = std::chrono::seconds(20);
constexpr auto revocationTimeout = std::chrono::seconds(15);
constexpr qint64 maximumReplyBytes = 1024 * 1024;
// Lifetimes beyond this (about 300 years) are not a real server's answer.
constexpr double maximumLifetimeSeconds = 1e10;

const QByteArray formContentType = QByteArrayLiteral("application/x-www-form-urlencoded");

// Reads a lifetime in seconds and refuses one outside 0 to 1e10, both ends included: 0 passes, -1
// fails. An absent optional lifetime comes back empty, not as an error. The upper bound also keeps
// the later conversion to milliseconds (at most 1e13) well within qint64.
core::Result<std::optional<double>, core::DecodeError> readLifetime(
    const QJsonObject &object, QStringView key, bool required)
{
    std::optional<double> seconds;
    if (required) {
        seconds = CORE_TRY_VALUE(core::json::requiredNumber(object, key));
    } else {
        seconds = CORE_TRY_VALUE(core::json::optionalNumber(object, key));
    }
    if (seconds && (*seconds < 0 || *seconds > maximumLifetimeSeconds))
        return core::fail(
            core::DecodeError::dataCorrupted(key.toString(), QStringLiteral("The lifetime is out of range.")));
    return seconds;
}

QDateTime after(const QDateTime &now, double seconds)
{
    // Whole milliseconds keep fractions of a second: 1.5 becomes 1500.
    return now.addMSecs(qint64(std::llround(seconds * 1000.0)));
}

// Stops at the first field that cannot be read, so a partly filled set never leaves this function.
// The access token, token type and expires_in must be present; the refresh token, ID token and
// refresh_expires_in may be missing.
core::Result<OAuthTokenSet, core::DecodeError> decodeTokenBody(const QByteArray &body, const QDateTime &now)
{
    using namespace core::json;
    CORE_TRY_ASSIGN(QJsonObject parsed, parseObject(body));
    const QJsonObject &object = parsed;
    OAuthTokenSet set;

    CORE_TRY_ASSIGN(QString access, requiredString(object, u"access_token"));
    if (access.isEmpty())
        return core::fail(
            core::DecodeError::dataCorrupted(QStringLiteral("access_token"), QStringLiteral("The token is empty.")));
    set.accessToken = access;

    // A server may leave this out when it answers a refresh. The set then holds no refresh token,
    // and nothing here carries the old one over, so the caller has to.
    set.refreshToken = CORE_TRY_VALUE(optionalString(object, u"refresh_token"));

    set.idToken = CORE_TRY_VALUE(optionalString(object, u"id_token"));

    set.tokenType = CORE_TRY_VALUE(requiredString(object, u"token_type"));

    CORE_TRY_ASSIGN(std::optional<double> expiresIn, readLifetime(object, u"expires_in", true));
    // The dereference relies on `required` being true above: a successful read then holds a value.
    // With now at 12:00:00 and 3600 seconds, the token expires at 13:00:00.
    set.expiresAt = after(now, *expiresIn);

    CORE_TRY_ASSIGN(std::optional<double> refreshExpiresIn, readLifetime(object, u"refresh_expires_in", false));
    // Without the field the expiry stays unset instead of being guessed. A 0 is still a value and
    // gives an expiry equal to now.
    if (refreshExpiresIn)
        set.refreshExpiresAt = after(now, *refreshExpiresIn);
    return set;
}

struct OAuthRefusal
{
    std::optional<QString> message; // "error_description", else "error"
    std::optional<QString> code; // "error"
};

// Nothing when the body is not that object.
OAuthRefusal oauthRefusal(const QByteArray &body)
{
    using namespace core::json;
    Read<QJsonObject> parsed = parseObject(body);
    if (!parsed)
        return {};
    Read<std::optional<QString>> error = optionalString(*parsed, u"error");
    Read<std::optional<QString>> description = optionalString(*parsed, u"error_description");
    // If either field fails to read, both are dropped; an absent field is not a failure.
    if (!error || !description)
        return {};
    // {"error":"invalid_grant"} alone gives that word as both message and code. With a
    // description, the message is the description and the code stays "invalid_grant".
    return {*description ? *description : *error, *error};
}

QUrl withQuery(QUrl url, const QueryItems &items)
{
    // Replaces any query the configured URL already had. In strict mode a malformed query makes
    // the URL invalid, which is why callers run isHttpsUrl on the result and not on the configured
    // URL.
    url.setQuery(encodeQueryItems(items), QUrl::StrictMode);
    return url;
}

bool isHttpsUrl(const QUrl &url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

// Gives a refusal made before sending the same type as a transport failure, so callers of
// tokenRequest handle both in one way.
core::HttpError insecureScheme()
{
    core::HttpError error;
    error.kind = core::HttpError::Kind::InsecureScheme;
    error.message = QStringLiteral("Only https is allowed for the sign-in service.");
    return error;
}

} // namespace

VarnelOAuthHTTPClient::VarnelOAuthHTTPClient(OAuthConfiguration configuration, core::HttpClient *session)
    : m_configuration(std::move(configuration)), m_session(session)
{ }

core::Result<QUrl, VarnelAuthenticationError> VarnelOAuthHTTPClient::authorizationURL(
    const PKCEParameters &pkce, LoginPrompt prompt) const
{
    // Only the challenge and the state go into the URL. The verifier stays with the caller, who
    // needs it later for authorizationCodeForm.
    QueryItems items = {
        {QStringLiteral("client_id"), m_configuration.clientID},
        {QStringLiteral("redirect_uri"), m_configuration.redirectURI},
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("scope"), m_configuration.scopes.join(u' ')},
        {QStringLiteral("code_challenge"), pkce.challenge},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
        {QStringLiteral("state"), pkce.state},
    };
    if (prompt == LoginPrompt::Forced)
        items.append({QStringLiteral("prompt"), QStringLiteral("login")});
    const QUrl url = withQuery(m_configuration.authorizationURL, items);
    if (!isHttpsUrl(url))
        return core::fail(VarnelAuthenticationError::invalidAuthorizationResponse());
    return url;
}

VarnelOAuthHTTPClient::Form VarnelOAuthHTTPClient::authorizationCodeForm(
    const QString &code, const QString &verifier) const
{
    // The client identifier and redirect URI must equal those sent in authorizationURL, or the
    // server refuses the code; both read the same configuration. The verifier must be the one the
    // challenge was derived from.
    return {
        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
        {QStringLiteral("client_id"), m_configuration.clientID},
        {QStringLiteral("redirect_uri"), m_configuration.redirectURI},
        {QStringLiteral("code"), code},
        {QStringLiteral("code_verifier"), verifier},
    };
}

// The form, time and cancel token are taken by value so that the coroutine owns them while it is
// suspended; references could dangle by the time the reply arrives.
QCoro::Task<core::Result<OAuthTokenSet, AccountError>> VarnelOAuthHTTPClient::tokenRequest(
    Form form, QDateTime now, core::CancelToken cancel) const
{
    // Codes, verifiers and refresh tokens never travel in the clear, whatever the configuration says.
    if (!isHttpsUrl(m_configuration.tokenURL))
        co_return core::fail(AccountError(insecureScheme()));

    core::HttpRequest request;
    request.url = m_configuration.tokenURL;
    request.method = QByteArrayLiteral("POST");
    request.headers = {{QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")},
        {QByteArrayLiteral("Content-Type"), formContentType}};
    request.body = formURLEncoded(form);
    request.timeout = tokenTimeout;
    request.maxBodyBytes = maximumReplyBytes;
    // A code or a rotated refresh token sent twice turns a lost answer into invalid_grant.
    request.sending = core::Sending::AtMostOnce;

    // The values this client sent (code, verifier, refresh token) must never come back in a text.
    QStringList sentSecrets;
    // Only keys present in the form are collected: code and verifier for a sign-in, the refresh
    // token for a refresh.
    for (const QString &key :
        {QStringLiteral("code"), QStringLiteral("code_verifier"), QStringLiteral("refresh_token")})
        if (form.contains(key))
            sentSecrets.append(form.value(key));

    core::Result<core::HttpResponse, core::HttpError> reply = co_await m_session->send(std::move(request), cancel);
    if (!reply)
        co_return core::fail(AccountError(reply.error()));
    co_return decodeTokenResponse(*reply, now, sentSecrets);
}

core::Result<OAuthTokenSet, AccountError> VarnelOAuthHTTPClient::decodeTokenResponse(
    const core::HttpResponse &reply, const QDateTime &now, const QStringList &sentSecrets)
{
    // Numbers outside 100 to 599 are not HTTP statuses, so 0 or 600 is reported as an invalid
    // response and not as a refusal by the server.
    if (reply.status < 100 || reply.status > 599)
        return core::fail(AccountError(VarnelAuthenticationError::invalidServerResponse()));
    if (!reply.isSuccess()) {
        OAuthRefusal refusal = oauthRefusal(reply.body);
        // The sent values are known only here; the masking in message() later has no list of them.
        // The code is left as received because refusesGrant compares it whole.
        if (refusal.message)
            refusal.message = maskSecrets(*refusal.message, sentSecrets);
        return core::fail(AccountError(VarnelAuthenticationError::tokenExchangeFailed(refusal.message, refusal.code)));
    }
    core::Result<OAuthTokenSet, core::DecodeError> decoded = decodeTokenBody(reply.body, now);
    if (!decoded)
        return core::fail(AccountError(decoded.error()));
    // The two result types differ in their error half, so the token set is moved out and wrapped
    // again.
    return std::move(decoded).value();
}

QCoro::Task<core::Result<OAuthTokenSet, AccountError>> VarnelOAuthHTTPClient::refresh(
    QString refreshToken, QDateTime now, core::CancelToken cancel) const
{
    Form form = {
        {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
        {QStringLiteral("client_id"), m_configuration.clientID},
        {QStringLiteral("refresh_token"), refreshToken},
    };
    // A refresh token the server no longer accepts ends here as tokenExchangeFailed; with the code
    // "invalid_grant", refusesGrant is then true.
    co_return co_await tokenRequest(std::move(form), std::move(now), std::move(cancel));
}

QCoro::Task<void> VarnelOAuthHTTPClient::revoke(QString token, core::CancelToken cancel) const
{
    // Returns without sending, and the caller is not told.
    if (!isHttpsUrl(m_configuration.revocationURL))
        co_return;
    core::HttpRequest request;
    request.url = m_configuration.revocationURL;
    request.method = QByteArrayLiteral("POST");
    request.headers = {{QByteArrayLiteral("Content-Type"), formContentType}};
    // The hint names a refresh token, so that is the kind of token to pass in.
    request.body = formURLEncoded({{QStringLiteral("client_id"), m_configuration.clientID},
        {QStringLiteral("token"), token}, {QStringLiteral("token_type_hint"), QStringLiteral("refresh_token")}});
    request.timeout = revocationTimeout;
    request.maxBodyBytes = maximumReplyBytes;
    request.sending = core::Sending::AtMostOnce;
    core::discardResult(co_await m_session->send(std::move(request), cancel),
        "the session is over on this device whatever the server answers");
}

QCoro::Task<void> VarnelOAuthHTTPClient::endSession(QString idToken, core::CancelToken cancel) const
{
    // The ID token travels in the URL's query, so the complete address is itself sensitive.
    const QUrl url = withQuery(m_configuration.logoutURL,
        {{QStringLiteral("client_id"), m_configuration.clientID}, {QStringLiteral("id_token_hint"), idToken}});
    // The hint is a token: it only ever travels over https.
    if (!isHttpsUrl(url))
        co_return;
    core::HttpRequest request;
    request.url = url;
    request.timeout = revocationTimeout;
    request.maxBodyBytes = maximumReplyBytes;
    request.sending = core::Sending::AtMostOnce;
    core::discardResult(co_await m_session->send(std::move(request), cancel),
        "ending the provider's session is a courtesy; the local session is over already");
}

} // namespace account
