#pragma once

// The steps behind LernitAPIClient, as free coroutines over the client's shared state so that a
// running operation never refers to the client object it was started from. Internal to the
// catalogue library.

#include "LernitAPIClient.h"
#include "ListPage.h"

#include <optional>

namespace catalogue {

struct LernitAPIClient::State
{
    QUrl baseURL;
    QUrl coursesURL;
    QUrl featuredURL;
    std::shared_ptr<core::HttpClient> session;
    std::chrono::milliseconds retryDelay;
    std::chrono::milliseconds requestTimeout;
    std::chrono::milliseconds requestDeadline;
    qint64 maximumFetchBytes;
    Sleep sleep;
    Clock clock;
};

namespace detail {

using ClientState = std::shared_ptr<const LernitAPIClient::State>;
template <class T> using Outcome = LernitAPIClient::Outcome<T>;

// The longest Retry-After the client waits for.
inline constexpr double maximumRetryAfterSeconds = 60;
// Pages requested at most per catalogue or course fetch, and catalogue pages at a time.
inline constexpr qint64 maximumPages = 200;
inline constexpr qint64 pagesPerBatch = 4;
// What a server can make the client hold. A real page (20 records, each with its components) is
// tens of kilobytes; these leave a margin of a hundred times and more, and keep four pages in
// flight (bodies and parsed documents) far below 300 MB.
inline constexpr qint64 maximumBodyBytes = 4 * 1024 * 1024;
inline constexpr qint64 maximumPageValues = 250'000;
// Records kept of one catalogue fetch; pages past it are not requested (the result is truncated).
inline constexpr qint64 maximumCatalogueRecords = 20'000;

Outcome<QByteArray> getJSON(ClientState state, QUrl url, core::CancelToken cancel);
// The collection address with exactly one query item, page=<page>; none when it cannot be formed.
std::optional<QUrl> pageAddress(const QUrl &collection, qint64 page);
Outcome<LernitPage> fetchPage(ClientState state, qint64 page, core::CancelToken cancel);
// One catalogue page with at most one retry.
Outcome<LernitPage> withRetry(ClientState state, qint64 page, core::CancelToken cancel);
Outcome<CoursePage> fetchCoursePage(ClientState state, qint64 page, core::CancelToken cancel);

Outcome<CatalogFetchResult> fetchCatalog(ClientState state, core::CancelToken cancel);
Outcome<CourseFetchResult> fetchCourses(ClientState state, core::CancelToken cancel);

bool isRetriable(const LernitAPIFailure &failure);
// Whether the failure ends the operation as the cancellation error: it is one, or the caller's
// token has been cancelled meanwhile, whatever the failure was.
bool countsAsCancellation(const LernitAPIFailure &failure, const core::CancelToken &cancel);
// A 429 leaves the public operations as rateLimited; everything else unchanged.
LernitAPIFailure publicFailure(LernitAPIFailure failure);

} // namespace detail

} // namespace catalogue
