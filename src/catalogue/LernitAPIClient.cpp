/*
 * Fetches catalogue, course, featured and single-record data from the platform over HTTP and reads
 * the JSON into typed values. The public methods hand the shared state to coroutines that hold
 * their own reference to it, so a running request does not depend on the client object. Requests
 * here go through getJSON, which turns transport and status problems into a LernitAPIFailure;
 * bodies are then decoded off the calling thread. Catalogue pages can go through withRetry, which
 * needs the detailed failure, while the course, featured and single-record fetches reduce it with
 * publicFailure.
 */
#include "LernitAPIClient.h"

#include "APIEnvelope.h"
#include "EnrolmentResponse.h"
#include "LernitAPIRequests.h"
#include "RetryAfter.h"
#include "core/HttpClient.h"
#include "core/JsonBounded.h"
#include "core/OffThread.h"
#include "core/PlatformHost.h"

#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace catalogue {

using core::CancelToken;
using core::fail;

namespace {

// Appends to the path with one slash between: both "/api/v1" and "/api/v1/" with "lernits" give
// "/api/v1/lernits". The URL is taken by value, so the stored address stays as it was.
QUrl withPathSegment(QUrl url, const QString &segment)
{
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + segment);
    return url;
}

} // namespace

LernitAPIClient::LernitAPIClient(Settings settings)
{
    auto state = std::make_shared<State>();
    state->baseURL = withPathSegment(settings.apiBase, QStringLiteral("lernits"));
    state->coursesURL = withPathSegment(settings.apiBase, QStringLiteral("courses"));
    state->featuredURL = withPathSegment(settings.apiBase, QStringLiteral("featured"));
    // A given session is shared with the caller; without one the client creates its own. The sleep
    // function and clock below can be replaced in the same way.
    state->session = settings.session ? std::move(settings.session) : std::make_shared<core::HttpClient>();
    state->retryDelay = settings.retryDelay;
    state->requestTimeout = settings.requestTimeout;
    state->requestDeadline = settings.requestDeadline;
    state->maximumFetchBytes = settings.maximumFetchBytes;
    state->sleep = settings.sleep ? std::move(settings.sleep) : Sleep(&core::sleepFor);
    state->clock = orSystemClock(std::move(settings.clock));
    m_state = std::move(state);
}

LernitAPIClient LernitAPIClient::makeDefault()
{
    Settings settings;
    settings.apiBase = QUrl(QStringLiteral("https://") + core::platformWebHost() + QStringLiteral("/api/v1"));
    return LernitAPIClient(std::move(settings));
}

QUrl LernitAPIClient::baseURL() const
{
    return m_state->baseURL;
}

QUrl LernitAPIClient::coursesURL() const
{
    return m_state->coursesURL;
}

QUrl LernitAPIClient::featuredURL() const
{
    return m_state->featuredURL;
}

// The shared state keeps ownership: callers must not delete the pointer or use it after the state
// is gone.
core::HttpClient *LernitAPIClient::session() const
{
    return m_state->session.get();
}

LernitAPIClient::Outcome<CatalogFetchResult> LernitAPIClient::fetchCatalog(CancelToken cancel) const
{
    return detail::fetchCatalog(m_state, std::move(cancel));
}

LernitAPIClient::Outcome<CourseFetchResult> LernitAPIClient::fetchCourses(CancelToken cancel) const
{
    return detail::fetchCourses(m_state, std::move(cancel));
}

LernitAPIClient::Outcome<QByteArray> LernitAPIClient::getJSON(QUrl url, CancelToken cancel) const
{
    return detail::getJSON(m_state, std::move(url), std::move(cancel));
}

namespace {

// A reply body read by T's rules (run on the thread pool).
template <class T> core::json::Read<T> decode(QByteArray bytes)
{
    // The number of JSON values is bounded before T::fromJson sees the document, so an oversized
    // reply fails here.
    CORE_TRY_ASSIGN(QJsonValue value, core::json::parseBounded(bytes, detail::maximumPageValues));
    return T::fromJson(value);
}

detail::Outcome<Lernit> fetchLernit(detail::ClientState state, qint64 id, CancelToken cancel)
{
    auto body = co_await detail::getJSON(state, withPathSegment(state->baseURL, QString::number(id)), cancel);
    if (!body)
        co_return fail(detail::publicFailure(std::move(body).error()));
    // Parsing runs on the thread pool because a large body would hold up the calling thread. The
    // reason for a parse failure is dropped, and callers see only malformedData.
    auto envelope = co_await core::offThread(&decode<APIEnvelope<Lernit>>, std::move(body).value());
    if (!envelope)
        co_return fail(LernitAPIFailure(LernitAPIError::malformedData()));
    co_return Lernit(envelope->data);
}

template <class Row>
detail::Outcome<QList<Row>> fetchFeaturedRows(detail::ClientState state, QString pathComponent, CancelToken cancel)
{
    auto body = co_await detail::getJSON(state, withPathSegment(state->featuredURL, pathComponent), cancel);
    if (!body)
        co_return fail(detail::publicFailure(std::move(body).error()));
    auto rows = co_await core::offThread(&decode<EnrolmentResponse<Row>>, std::move(body).value());
    if (!rows)
        co_return fail(LernitAPIFailure(LernitAPIError::malformedData()));
    co_return QList<Row>(rows->rows);
}

} // namespace

LernitAPIClient::Outcome<Lernit> LernitAPIClient::fetchLernit(qint64 id, CancelToken cancel) const
{
    // The qualified name is needed: a plain fetchLernit would find this member and not the
    // coroutine above.
    return catalogue::fetchLernit(m_state, id, std::move(cancel));
}

template <class Row>
LernitAPIClient::Outcome<QList<Row>> LernitAPIClient::fetchFeatured(QString pathComponent, CancelToken cancel) const
{
    return fetchFeaturedRows<Row>(m_state, std::move(pathComponent), std::move(cancel));
}

// The template's body is visible only in this source, so each row type needs an instantiation
// here. Using another type elsewhere fails at link time until a line is added.
template LernitAPIClient::Outcome<QList<Lernit>> LernitAPIClient::fetchFeatured<Lernit>(QString, CancelToken) const;
template LernitAPIClient::Outcome<QList<VarnelCourse>> LernitAPIClient::fetchFeatured<VarnelCourse>(
    QString, CancelToken) const;

namespace detail {

// Yields the body of a successful reply. The failure is left in full detail: a 429 keeps its
// Retry-After value, which withRetry needs and publicFailure removes.
Outcome<QByteArray> getJSON(ClientState state, QUrl url, CancelToken cancel)
{
    // A request cancelled before it starts never reaches the session.
    if (cancel.isCancelled())
        co_return fail(LernitAPIFailure::cancelled());
    core::HttpRequest request;
    request.url = std::move(url);
    request.headers.append(core::HttpHeader("Accept", "application/json"));
    request.timeout = state->requestTimeout;
    request.deadline = state->requestDeadline;
    // Nothing of the learner's rides on these requests, so following a redirect is harmless
    // (never from https down to http).
    request.redirects = core::Redirects::Follow;
    request.maxBodyBytes = maximumBodyBytes;

    auto reply = co_await state->session->send(std::move(request), cancel);
    if (!reply) {
        LernitAPIFailure failure(std::move(reply).error());
        // Checked before the failure is passed on, so an aborted transfer is reported as a
        // cancellation and not as a network error.
        if (countsAsCancellation(failure, cancel))
            co_return fail(LernitAPIFailure::cancelled());
        co_return fail(std::move(failure));
    }
    const core::HttpResponse &response = *reply;
    // A status outside 100 to 599 is no usable HTTP answer. It becomes invalidResponse, which
    // isRetriable accepts.
    if (response.status < 100 || response.status > 599)
        co_return fail(LernitAPIFailure(LernitAPIError::invalidResponse()));
    if (response.isSuccess())
        co_return QByteArray(response.body);
    // Retry-After may hold a date in place of seconds, hence the current time from the clock.
    if (response.status == 429)
        co_return fail(LernitAPIFailure(RateLimitResponseError {parseRetryAfter(response, state->clock())}));
    co_return fail(LernitAPIFailure(LernitAPIError::server(response.status)));
}

std::optional<QUrl> pageAddress(const QUrl &collection, qint64 page)
{
    if (!collection.isValid())
        return std::nullopt;
    QUrl url = collection;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("page"), QString::number(page));
    // Replaces any query the collection address had: page 3 gives "?page=3" and nothing else.
    url.setQuery(query);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

Outcome<LernitPage> fetchPage(ClientState state, qint64 page, CancelToken cancel)
{
    const std::optional<QUrl> address = pageAddress(state->baseURL, page);
    if (!address)
        co_return fail(LernitAPIFailure(LernitAPIError::invalidResponse()));
    // The failure is passed on without publicFailure, unlike in fetchCoursePage, so that withRetry
    // can still read the server's requested wait.
    CORE_CO_TRY_ASSIGN(auto body, co_await getJSON(state, *address, cancel));
    auto decoded = co_await core::offThread(&decode<LernitPage>, std::move(body));
    if (!decoded)
        co_return fail(LernitAPIFailure(LernitAPIError::malformedData()));
    co_return LernitPage(std::move(decoded).value());
}

// Makes at most two attempts at one page, with one wait between them. The second failure is
// returned as it is, and may still carry the rate-limit details.
Outcome<LernitPage> withRetry(ClientState state, qint64 page, CancelToken cancel)
{
    for (int attempt = 1;; ++attempt) {
        if (cancel.isCancelled())
            co_return fail(LernitAPIFailure::cancelled());
        auto result = co_await fetchPage(state, page, cancel);
        if (result)
            co_return result;
        LernitAPIFailure failure = std::move(result).error();
        // Must come before the retry test: an aborted transfer is also a transport error, which
        // isRetriable would accept.
        if (countsAsCancellation(failure, cancel))
            co_return fail(LernitAPIFailure::cancelled());
        if (attempt > 1 || !isRetriable(failure))
            co_return fail(std::move(failure));

        std::chrono::milliseconds wait = state->retryDelay;
        // A wait named by the server replaces the configured delay, even when it is shorter. It is
        // held between zero and the maximum, then rounded up to whole milliseconds so the retry is
        // not early: 1.2345 s becomes 1235 ms, and a negative value becomes 0.
        if (const RateLimitResponseError *limited = failure.rateLimitResponse(); limited && limited->retryAfter) {
            const double seconds = std::clamp(*limited->retryAfter, 0.0, maximumRetryAfterSeconds);
            wait = std::chrono::milliseconds(qint64(std::ceil(seconds * 1000)));
        }
        // A false result means the wait was cut short, so no second request is sent.
        if (!co_await state->sleep(wait, cancel))
            co_return fail(LernitAPIFailure::cancelled());
    }
}

// Makes a single attempt and returns a failure already reduced for callers, so it offers no
// Retry-After to a retry loop.
Outcome<CoursePage> fetchCoursePage(ClientState state, qint64 page, CancelToken cancel)
{
    const std::optional<QUrl> address = pageAddress(state->coursesURL, page);
    if (!address)
        co_return fail(LernitAPIFailure(LernitAPIError::invalidResponse()));
    auto body = co_await getJSON(state, *address, cancel);
    if (!body)
        co_return fail(publicFailure(std::move(body).error()));
    auto decoded = co_await core::offThread(&decode<CoursePage>, std::move(body).value());
    if (!decoded)
        co_return fail(LernitAPIFailure(LernitAPIError::malformedData()));
    co_return CoursePage(std::move(decoded).value());
}

// Tells whether the same request may succeed a second time. Callers must rule out cancellation
// first, since every transport error counts as retriable here.
bool isRetriable(const LernitAPIFailure &failure)
{
    if (failure.rateLimitResponse() || failure.transportError())
        return true;
    const LernitAPIError *error = failure.apiError();
    if (!error)
        return false;
    switch (error->kind()) {
    case LernitAPIError::Kind::Server:
        // Of the server statuses, 408, 425 and those from 500 up are tried again; a 404 or 403
        // would only repeat. A 429 from getJSON is already accepted above as a rate-limit
        // response.
        return error->status() == 408 || error->status() == 425 || error->status() >= 500;
    case LernitAPIError::Kind::InvalidResponse:
    case LernitAPIError::Kind::MalformedData:
    case LernitAPIError::Kind::RateLimited:
        return true;
    // A further attempt would meet the same size limit.
    case LernitAPIError::Kind::TooLarge:
        return false;
    }
    return false;
}

bool countsAsCancellation(const LernitAPIFailure &failure, const CancelToken &cancel)
{
    // Once the token is cancelled, any failure counts as a cancellation, whatever its own cause.
    if (failure.isCancellation() || cancel.isCancelled())
        return true;
    // Qt's own word for an aborted transfer; our session reports its time-outs apart from it.
    const core::HttpError *transport = failure.transportError();
    return transport && transport->kind == core::HttpError::Kind::Transport
        && transport->code == QNetworkReply::OperationCanceledError;
}

// Replaces the detailed rate-limit response with the plain rateLimited error, losing the wait
// time, and returns other failures unchanged. Apply it only after any retry decision.
LernitAPIFailure publicFailure(LernitAPIFailure failure)
{
    if (failure.rateLimitResponse())
        return LernitAPIError::rateLimited();
    return failure;
}

} // namespace detail

} // namespace catalogue
