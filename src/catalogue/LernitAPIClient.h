#pragma once

// LernitAPIClient: the public, sign-in-free part of the platform's JSON API: the paged catalogue,
// one Lernit's full record, the paged course list and the featured picks.
//
// Every request is a GET with "Accept: application/json" and the request time-out (20 s of
// silence by default); no credentials ride on it. A catalogue page that fails is retried once
// (after the Retry-After the platform asked for, at most 60 s, else after retryDelay); pages 2
// and later are fetched in consecutive batches of at most four concurrent requests, the next
// batch starting only when the whole batch has finished; course pages are fetched one after
// another; at most 200 pages are requested.
//
// Value semantics: copies share one immutable state (addresses, session, delays) and are
// interchangeable. A running operation keeps that state alive, so it may outlive the object it
// was started from.
// Thread: the session's thread (the GUI thread); operations resume there. Decoding runs on Qt's
// thread pool.
// Cancellation: every operation takes a CancelToken; cancelling it aborts the request in flight,
// wakes the retry wait and cancels all page requests, and the operation fails with the one
// cancellation error (LernitAPIFailure::isCancellation). A request time-out is not a
// cancellation: it is a transport error, retried like one. Operations never throw.

#include "CatalogFetchResult.h"
#include "Clock.h"
#include "CourseFetchResult.h"
#include "Lernit.h"
#include "LernitAPIFailure.h"
#include "VarnelCourse.h"
#include "core/CancelToken.h"
#include "core/Result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

namespace core {
class HttpClient;
}

namespace catalogue {

class LernitAPIClient
{
public:
    // Waits for the duration; gives false when the token was cancelled first.
    using Sleep = std::function<QCoro::Task<bool>(std::chrono::milliseconds, core::CancelToken)>;

    struct Settings
    {
        QUrl apiBase; // "https://<web host>/api/v1"; the collections are "/lernits", "/courses", "/featured"
        std::shared_ptr<core::HttpClient> session; // made when empty
        std::chrono::milliseconds retryDelay = std::chrono::milliseconds(600);
        std::chrono::milliseconds requestTimeout = std::chrono::seconds(20);
        // The whole of one request, however steadily a server trickles (core::HttpRequest::deadline).
        std::chrono::milliseconds requestDeadline = std::chrono::minutes(2);
        // The memory the records of one catalogue or course fetch may take; past it the fetch fails
        // with LernitAPIError::tooLarge rather than keep part of a catalogue. 20,000 records (the
        // most a fetch keeps) of 2,000 characters each, counted twice for their plain-text form,
        // take 160 MB; a real catalogue is a small fraction of that.
        qint64 maximumFetchBytes = qint64(96) << 20;
        Sleep sleep; // core::sleepFor when empty
        Clock clock; // for Retry-After dates; the system clock when empty
    };

    explicit LernitAPIClient(Settings settings);

    // The client of the app: the platform's web host (core::platformWebHost) with "/api/v1", a
    // session of its own, the default delays.
    static LernitAPIClient makeDefault();

    QUrl baseURL() const; // the Lernit collection
    QUrl coursesURL() const; // the course collection
    QUrl featuredURL() const; // the featured picks
    core::HttpClient *session() const;

    template <class T> using Outcome = QCoro::Task<core::Result<T, LernitAPIFailure>>;

    // The whole public catalogue. Fails with the cancellation error, with rateLimited (a page
    // answered 429 twice), or with page 1's error; later pages that fail otherwise are listed in
    // the result's failedPages.
    Outcome<CatalogFetchResult> fetchCatalog(core::CancelToken cancel = {}) const;
    // One Lernit's full record, never retried.
    Outcome<Lernit> fetchLernit(qint64 id, core::CancelToken cancel = {}) const;
    // All course pages, one after another; any failing page fails the whole operation.
    Outcome<CourseFetchResult> fetchCourses(core::CancelToken cancel = {}) const;
    // The featured rows under featuredURL + "/" + pathComponent ("lernits" or "courses"), in reply
    // order; never retried. Row is Lernit or VarnelCourse.
    template <class Row> Outcome<QList<Row>> fetchFeatured(QString pathComponent, core::CancelToken cancel = {}) const;
    // One GET with the client's header and time-out; the body of a 2xx reply. A 429 fails with
    // RateLimitResponseError, any other status with LernitAPIError::server.
    Outcome<QByteArray> getJSON(QUrl url, core::CancelToken cancel = {}) const;

    struct State;

private:
    std::shared_ptr<const State> m_state;
};

extern template LernitAPIClient::Outcome<QList<Lernit>> LernitAPIClient::fetchFeatured<Lernit>(
    QString, core::CancelToken) const;
extern template LernitAPIClient::Outcome<QList<VarnelCourse>> LernitAPIClient::fetchFeatured<VarnelCourse>(
    QString, core::CancelToken) const;

} // namespace catalogue
