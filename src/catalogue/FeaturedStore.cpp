/*
 * Publishes the featured lists, first from the cache, then from two requests. refresh() is one
 * coroutine that awaits the cache, both requests and the save, and checks before touching members
 * again that the store still exists. Each path that ends a refresh with the store alive must end
 * m_interest and clear m_isRefreshInFlight, or later calls would only join.
 */
#include "FeaturedStore.h"

#include "ChapterRule.h"
#include "core/Publish.h"

#include <QPointer>
#include <QStringList>

namespace catalogue {

using core::CancelToken;

FeaturedStore::FeaturedStore(LernitAPIClient apiClient, FeaturedCache cache, Clock clock, QObject *parent)
    : QObject(parent), m_apiClient(std::move(apiClient)), m_cache(std::move(cache)),
      m_clock(orSystemClock(std::move(clock)))
{ }

FeaturedStore::~FeaturedStore()
{
    m_lifetime.cancel();
}

QCoro::Task<> FeaturedStore::refresh(Force force, CancelToken cancel)
{
    if (m_isRefreshInFlight) {
        // This caller waits for the running refresh too: another caller's leaving must not end it.
        m_interest.join(cancel);
        co_return;
    }
    // Set before the first await, so a call made during the cache read already joins.
    m_isRefreshInFlight = true;
    // Ends with the store and when every caller has cancelled; cancels both requests.
    const CancelToken fetchCancel = m_interest.begin(m_lifetime, cancel);
    const QPointer<FeaturedStore> self(this);
    const FeaturedCache cache = m_cache;

    const std::optional<FeaturedCachePayload> saved = co_await cache.loadLater();
    if (!self)
        co_return;
    // Saved lists fill only an empty store; lists already shown are not replaced by the file's.
    if (isEmpty() && saved) {
        setLernits(saved->lernits);
        setCourses(saved->courses);
        setLastUpdated(saved->fetchedAt);
    }
    // Freshness is judged by the file just read, not by lastUpdated, so a cleared cache leads to a
    // fetch even while lists are shown.
    if (force == Force::No && saved && cache.isFresh(*saved, m_clock())) {
        m_interest.end();
        m_isRefreshInFlight = false;
        co_return;
    }
    setLoading(isEmpty());

    const LernitAPIClient client = m_apiClient;
    // Both tasks are created before either is awaited, so the requests overlap.
    auto lernitsRequest = client.fetchFeatured<Lernit>(QStringLiteral("lernits"), fetchCancel);
    auto coursesRequest = client.fetchFeatured<VarnelCourse>(QStringLiteral("courses"), fetchCancel);
    auto lernits = co_await std::move(lernitsRequest);
    auto courses = co_await std::move(coursesRequest);
    if (!self)
        co_return;

    // After cancellation nothing is published, not even a list that did arrive.
    if (!fetchCancel.isCancelled()) {
        QStringList failures;
        // Lernits come first, so when both requests fail lastError gets their message; a request
        // that succeeded puts a null pointer here.
        for (const LernitAPIFailure *failure :
            {lernits ? nullptr : &lernits.error(), courses ? nullptr : &courses.error()}) {
            if (failure && !failure->isCancellation())
                failures.push_back(failure->message());
        }
        if (lernits)
            setLernits(*lernits);
        if (courses)
            setCourses(coursesWithChapters(*courses));
        setLastError(failures.isEmpty() ? std::nullopt : std::optional<QString>(failures.front()));

        if (lernits && courses) {
            // One clock reading serves the file and lastUpdated, and the courses saved are the
            // filtered ones.
            const FeaturedCachePayload payload {m_clock(), m_lernits, m_courses};
            setLastUpdated(payload.fetchedAt);
            co_await cache.saveLater(payload);
            if (!self)
                co_return;
        }
    }
    setLoading(false);
    m_interest.end();
    m_isRefreshInFlight = false;
}

void FeaturedStore::setLernits(QList<Lernit> lernits)
{
    core::publish(this, &FeaturedStore::lernitsChanged, m_lernits, std::move(lernits));
}

void FeaturedStore::setCourses(QList<VarnelCourse> courses)
{
    core::publish(this, &FeaturedStore::coursesChanged, m_courses, std::move(courses));
}

void FeaturedStore::setLoading(bool loading)
{
    core::publish(this, &FeaturedStore::isLoadingChanged, m_isLoading, loading);
}

void FeaturedStore::setLastUpdated(std::optional<QDateTime> lastUpdated)
{
    core::publish(this, &FeaturedStore::lastUpdatedChanged, m_lastUpdated, std::move(lastUpdated));
}

void FeaturedStore::setLastError(std::optional<QString> lastError)
{
    core::publish(this, &FeaturedStore::lastErrorChanged, m_lastError, std::move(lastError));
}

} // namespace catalogue
