/*
 * Sends the learner's GET requests and turns the replies into typed values or an AccountError. The
 * typed calls go through get, which follows redirects itself, decides for each hop whether the
 * token is sent, and yields either the body of a successful reply or an error built from the
 * status. The body then goes to a decoder, and one that cannot be read ends as an invalid server
 * response. No state changes between calls, so they do not affect one another.
 */
#include "AuthenticatedAPIClient.h"

#include "BearerTokenRule.h"
#include "catalogue/ComponentResponse.h"
#include "core/HttpClient.h"
#include "core/JsonRead.h"
#include "core/TrimmedText.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <initializer_list>

namespace account {

namespace {

// A string that is not empty after trimming, taken trimmed.
std::optional<QString> meaningfulString(const QJsonObject &object, QStringView key)
{
    return core::trimmedNonEmpty(core::json::tolerantString(object, key));
}

// Keeps surrounding blanks, unlike meaningfulString; parseErrorBody trims what it takes from here
// before returning it.
std::optional<QString> nonEmptyString(const QJsonObject &object, QStringView key)
{
    std::optional<QString> value = core::json::tolerantString(object, key);
    if (!value || value->isEmpty())
        return std::nullopt;
    return value;
}

// The order of the keys is their precedence. A key that is missing or holds only blanks is passed
// over for the next one.
std::optional<QString> firstOf(const QJsonObject &object, std::initializer_list<QStringView> keys)
{
    for (const QStringView key : keys) {
        if (std::optional<QString> value = meaningfulString(object, key))
            return value;
    }
    return std::nullopt;
}

// Set on the request of each hop, not on the call as a whole, so a redirected GET can take longer
// than this in total.
constexpr auto learnerRequestTimeout = std::chrono::seconds(20);
constexpr int maximumRedirects = 5;
// Far beyond any real enrolment list; a body that grows past this is not the platform's.
constexpr qint64 maximumReplyBytes = 32 * 1024 * 1024;

// Other 3xx statuses, such as 304, are not followed and end in statusError like any refusal.
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Trailing slashes are dropped first, so a root path of "/api/v1/" and one of "/api/v1" both give
// "/api/v1/me" for "me". Scheme, host and port stay those of the root.
QUrl appendPath(QUrl root, const QString &path)
{
    QString joined = root.path();
    while (joined.endsWith(u'/'))
        joined.chop(1);
    joined += u'/' + path;
    root.setPath(joined);
    return root;
}

// A 401 must stay distinguishable from the other refusals, because sessionExpired is what makes
// the session store renew the token and try again. Its body text is not passed on.
AccountError statusError(const core::HttpResponse &reply)
{
    const AuthenticatedAPIClient::ErrorBody body = AuthenticatedAPIClient::parseErrorBody(reply.body);
    if (reply.status == 401)
        return VarnelAuthenticationError::sessionExpired();
    if (reply.status == 403)
        return VarnelAuthenticationError::accessDenied(body.message, body.code);
    return VarnelAuthenticationError::server(reply.status, body.message);
}

AccountError tooManyRedirects()
{
    core::HttpError error;
    error.kind = core::HttpError::Kind::Transport;
    error.code = QNetworkReply::TooManyRedirectsError;
    error.message = QStringLiteral("Too many redirects.");
    return error;
}

AccountError invalidResponse()
{
    return VarnelAuthenticationError::invalidServerResponse();
}

// A JSON number's integer part, or none when it has none that fits (infinite, NaN, beyond 64 bits).
std::optional<qint64> truncatedInteger(double number)
{
    if (!std::isfinite(number))
        return std::nullopt;
    // Truncation goes towards zero: 41.9 gives 41 and -0.5 gives 0.
    const double whole = std::trunc(number);
    // 2^63 is exactly representable; every double below it and at or above -2^63 converts safely.
    constexpr double limit = 9223372036854775808.0;
    // The bounds differ on purpose: 2^63 is one more than the largest qint64 and is refused, while
    // -2^63 is the smallest one and is accepted.
    if (whole >= limit || whole < -limit)
        return std::nullopt;
    return qint64(whole);
}

std::optional<qint64> identifierOf(const QJsonValue &value)
{
    if (value.isDouble())
        return truncatedInteger(value.toDouble());
    if (value.isString())
        return core::json::parseDecimalInteger(value.toString());
    return std::nullopt;
}

// An element is either a bare id or an object. The keys are tried in order and one without a
// usable id is passed over, so {"id": null, "course_id": 12} gives 12.
std::optional<qint64> enrolmentIdentifier(const QJsonValue &element)
{
    if (!element.isObject())
        return identifierOf(element);
    const QJsonObject object = element.toObject();
    for (const QStringView key : {u"id", u"lernit_id", u"course_id"}) {
        if (const std::optional<qint64> id = identifierOf(object.value(key)))
            return id;
    }
    return std::nullopt;
}

// Broken JSON and JSON of the wrong shape end in the same error; the detail of the decoding
// failure is not kept.
template <class T> core::Result<T, AccountError> decodeWhole(const QByteArray &body)
{
    const core::json::Read<QJsonValue> parsed = core::json::parse(body);
    if (!parsed)
        return core::fail(invalidResponse());
    core::json::Read<T> decoded = T::fromJson(*parsed);
    if (!decoded)
        return core::fail(invalidResponse());
    return std::move(decoded).value();
}

} // namespace

AuthenticatedAPIClient::AuthenticatedAPIClient(QUrl baseURL, core::HttpClient *session)
    : m_baseURL(std::move(baseURL)), m_session(session)
{ }

AuthenticatedAPIClient::Reply<QByteArray> AuthenticatedAPIClient::get(
    QString path, QString accessToken, core::CancelToken cancel) const
{
    // Copied before the first suspension: the client value may be gone when the reply arrives.
    core::HttpClient *const session = m_session;
    // The rule for the token compares each hop with the platform's own host and port, not with
    // those of the previous hop, so a chain of redirects cannot shift what counts as the platform.
    // 443 stands in when the base URL names no port.
    const QString platformDomain = m_baseURL.host();
    const int platformPort = m_baseURL.port(443);
    QUrl url = appendPath(m_baseURL, path);
    // The loop has no end condition of its own: a pass either returns or moves on to the next
    // address, and the hop limit bounds the number of passes.
    for (int hop = 0;; ++hop) {
        core::HttpRequest request;
        request.url = url;
        request.timeout = learnerRequestTimeout;
        // Redirects must come back to this loop; if the HTTP client followed them, the token
        // decision below would be made for the first address alone.
        request.redirects = core::Redirects::Manual;
        request.maxBodyBytes = maximumReplyBytes;
        request.headers.append({QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")});
        // The request is built anew on each pass, so a token sent on one hop is not carried over
        // to the next.
        if (shouldSendBearerToken(url, platformDomain, platformPort))
            request.headers.append({QByteArrayLiteral("Authorization"), "Bearer " + accessToken.toUtf8()});
        core::Result<core::HttpResponse, core::HttpError> reply = co_await session->send(request, cancel);
        if (!reply)
            co_return core::fail(AccountError(reply.error()));
        const core::HttpResponse &response = reply.value();
        if (response.isSuccess())
            co_return QByteArray(response.body);
        const QByteArray location = response.header("Location");
        // A redirect status without a Location has nowhere to go and falls through to the status
        // error below.
        if (isRedirect(response.status) && !location.isEmpty()) {
            // The first request is hop 0, so five redirects are followed and a further one, in
            // reply to the sixth request, fails.
            if (hop >= maximumRedirects)
                co_return core::fail(tooManyRedirects());
            // Resolving against the current address lets a relative Location work: "/files/a"
            // keeps the scheme and host of the hop that sent it.
            const QUrl next = url.resolved(QUrl::fromEncoded(location));
            if (!next.isValid())
                co_return core::fail(invalidResponse());
            url = next;
            continue;
        }
        // Numbers below 100 are not HTTP statuses, so there is no refusal by the platform to
        // report.
        if (response.status < 100)
            co_return core::fail(invalidResponse());
        co_return core::fail(statusError(response));
    }
}

AuthenticatedAPIClient::Reply<VarnelUser> AuthenticatedAPIClient::currentUser(
    QString accessToken, core::CancelToken cancel) const
{
    CORE_CO_TRY_ASSIGN(const QByteArray body, co_await get(QStringLiteral("me"), accessToken, cancel));
    co_return decodeUser(body);
}

AuthenticatedAPIClient::Reply<QSet<qint64>> AuthenticatedAPIClient::enrolledIDs(
    QString accessToken, core::CancelToken cancel) const
{
    CORE_CO_TRY_ASSIGN(const QByteArray body, co_await get(QStringLiteral("mycourses"), accessToken, cancel));
    co_return decodeEnrolledIDs(body);
}

AuthenticatedAPIClient::Reply<catalogue::EnrolledLernitsResponse> AuthenticatedAPIClient::enrolledLernits(
    QString accessToken, core::CancelToken cancel) const
{
    CORE_CO_TRY_ASSIGN(const QByteArray body, co_await get(QStringLiteral("me/lernits"), accessToken, cancel));
    co_return decodeWhole<catalogue::EnrolledLernitsResponse>(body);
}

AuthenticatedAPIClient::Reply<catalogue::EnrolledCoursesResponse> AuthenticatedAPIClient::enrolledCourses(
    QString accessToken, core::CancelToken cancel) const
{
    CORE_CO_TRY_ASSIGN(const QByteArray body, co_await get(QStringLiteral("me/courses"), accessToken, cancel));
    co_return decodeWhole<catalogue::EnrolledCoursesResponse>(body);
}

AuthenticatedAPIClient::Reply<QList<catalogue::LernitComponent>> AuthenticatedAPIClient::components(
    qint64 lernitID, QString accessToken, core::CancelToken cancel) const
{
    const QString path = QStringLiteral("lernits/%1/components").arg(lernitID);
    CORE_CO_TRY_ASSIGN(const QByteArray body, co_await get(path, accessToken, cancel));
    CORE_CO_TRY_ASSIGN(catalogue::ComponentResponse decoded, decodeWhole<catalogue::ComponentResponse>(body));
    co_return QList<catalogue::LernitComponent>(decoded.components);
}

// Three shapes are tried in turn: the user under "data", the user under "user", then the whole
// object as the user. One that does not decode falls through to the next, and the call fails only
// when none does.
core::Result<VarnelUser, AccountError> AuthenticatedAPIClient::decodeUser(const QByteArray &body)
{
    const core::json::Read<QJsonObject> parsed = core::json::parseObject(body);
    if (!parsed)
        return core::fail(invalidResponse());
    const QJsonObject &object = *parsed;
    if (core::json::Read<VarnelUser> wrapped = VarnelUser::fromJson(object.value(u"data")))
        return std::move(wrapped).value();
    const QJsonValue user = object.value(u"user");
    if (user.isObject()) {
        if (core::json::Read<VarnelUser> inner = VarnelUser::fromJson(user))
            return std::move(inner).value();
    }
    if (core::json::Read<VarnelUser> whole = VarnelUser::fromJson(object))
        return std::move(whole).value();
    return core::fail(invalidResponse());
}

// A body that is neither an object nor an array is an error, but one without a usable list is a
// success with no ids. The first key present decides alone: {"data": null, "courses": [1]} gives
// the empty set.
core::Result<QSet<qint64>, AccountError> AuthenticatedAPIClient::decodeEnrolledIDs(const QByteArray &body)
{
    const core::json::Read<QJsonValue> parsed = core::json::parse(body);
    if (!parsed || !(parsed->isObject() || parsed->isArray()))
        return core::fail(invalidResponse());
    QJsonValue candidate;
    if (parsed->isArray()) {
        candidate = *parsed;
    } else {
        const QJsonObject object = parsed->toObject();
        // A member that is present counts, even null: it then gives the empty set.
        for (const QStringView key : {u"data", u"lernits", u"courses"}) {
            if (object.contains(key)) {
                candidate = object.value(key);
                break;
            }
        }
    }
    QSet<qint64> ids;
    if (!candidate.isArray())
        return ids;
    // Elements without a readable id are skipped, so one odd entry does not cost the learner the
    // rest; repeated ids collapse in the set.
    for (const QJsonValue element : candidate.toArray()) {
        if (const std::optional<qint64> id = enrolmentIdentifier(element))
            ids.insert(*id);
    }
    return ids;
}

// Fields at the top level win over those inside an "error" object, and a plain "error" string
// fills what is still absent. {"error": "invalid_token"} gives only a code, {"error": "Not
// enrolled yet"} only a message, and {"message": "No access", "error": "not_enrolled"} gives both.
AuthenticatedAPIClient::ErrorBody AuthenticatedAPIClient::parseErrorBody(const QByteArray &body)
{
    const core::json::Read<QJsonObject> parsed = core::json::parseObject(body);
    if (!parsed)
        return {};
    const QJsonObject &object = *parsed;

    std::optional<QString> nestedMessage;
    std::optional<QString> nestedCode;
    const QJsonValue error = object.value(u"error");
    if (error.isObject()) {
        nestedMessage = nonEmptyString(error.toObject(), u"message");
        nestedCode = nonEmptyString(error.toObject(), u"code");
    }

    std::optional<QString> message = firstOf(object, {u"message", u"detail", u"error_description"});
    if (!message)
        message = nestedMessage;
    std::optional<QString> code = firstOf(object, {u"code", u"error_code", u"reason"});
    if (!code)
        code = nestedCode;

    if (const std::optional<QString> errorText = meaningfulString(object, u"error")) {
        // A sentence reads as a message, a single word as a code.
        if (!message && error.toString().contains(u' '))
            message = error.toString();
        else if (!code)
            code = error.toString();
    }
    // The nested fields and the plain error text were taken untrimmed, so blanks are removed here
    // and a text of blanks alone becomes absent.
    return {core::trimmedNonEmpty(message), core::trimmedNonEmpty(code)};
}

} // namespace account
