/*
 * Drives the catalogue from saved file to network to published properties, as coroutines on the
 * store's thread. A refresh loads the saved payload, may stop there, then fetches, merges off the
 * thread, publishes and saves; loadDetail replaces single entries and can run in between. The two
 * meet in m_lernits, whose version counter tells a refresh that its merge is out of date. The
 * store can be destroyed during any wait, so code after a co_await checks a QPointer before it
 * touches a member.
 */
#include "CatalogStore.h"

#include "CatalogMerge.h"
#include "CatalogueTexts.h"
#include "core/OffThread.h"
#include "core/Publish.h"

#include <QPointer>

namespace catalogue {

using core::CancelToken;

namespace {

qsizetype indexOfID(const QList<Lernit> &lernits, qint64 id)
{
    for (qsizetype i = 0; i < lernits.size(); ++i) {
        if (lernits.at(i).id() == id)
            return i;
    }
    return -1;
}

} // namespace

CatalogStore::CatalogStore(LernitAPIClient apiClient, LernitCache cache, Clock clock, QObject *parent)
    : QObject(parent), m_apiClient(std::move(apiClient)), m_cache(std::move(cache)),
      m_clock(orSystemClock(std::move(clock)))
{ }

CatalogStore::~CatalogStore()
{
    // Requests started by the store hold this token or one tied to it, so they end early; their
    // coroutines then resume and find their QPointer null.
    m_lifetime.cancel();
}

QCoro::Task<> CatalogStore::refresh(Force force, CancelToken cancel)
{
    if (m_isRefreshInFlight) {
        // This caller waits for the running refresh too: another caller's leaving must not end it.
        m_interest.join(cancel);
        co_return;
    }
    // Set before the first co_await, so a call arriving during any later wait takes the joining
    // branch above.
    m_isRefreshInFlight = true;
    // Ends with the store and when every caller has cancelled.
    const CancelToken fetchCancel = m_interest.begin(m_lifetime, cancel);
    const QPointer<CatalogStore> self(this);
    // A local shared_ptr keeps the coordinator alive through the waits even if the store, and
    // m_cache with it, is gone.
    const std::shared_ptr<LernitCacheCoordinator> coordinator = m_cache.coordinator();

    std::optional<CatalogCachePayload> saved = co_await coordinator->load();
    if (!self)
        co_return;
    // The saved list fills only an empty store; a list already shown may hold newer details than
    // the file.
    if (m_lernits.isEmpty() && saved && !saved->lernits.isEmpty()) {
        setLernits(saved->lernits);
        setLastUpdated(saved->catalogFetchedAt);
        setTotalCount(saved->total);
        setShowingCachedData(true);
    }
    // This exit comes before either progress flag is raised, so it resets only the interest and
    // the in-flight flag.
    if (force == Force::No && saved && m_cache.isFresh(*saved, m_clock())) {
        setNotice(std::nullopt);
        m_interest.end();
        m_isRefreshInFlight = false;
        co_return;
    }
    saved.reset();

    if (m_lernits.isEmpty())
        setLoading(true);
    else
        setRefreshing(true);

    // The request runs on a copy held by this coroutine, since m_apiClient dies with the store.
    const LernitAPIClient client = m_apiClient;
    auto fetched = co_await client.fetchCatalog(fetchCancel);
    if (!self)
        co_return;
    if (!fetched) {
        applyFailure(fetched.error());
        endRefresh();
        co_return;
    }

    const CatalogFetchResult result = std::move(fetched).value();
    const CatalogCompleteness completeness
        = result.isComplete() ? CatalogCompleteness::Complete : CatalogCompleteness::Partial;
    QList<Lernit> merged;
    for (;;) {
        // If the version is 4 when the merge starts and loadDetail publishes an entry meanwhile,
        // it reads 5 afterwards; this merge is dropped and the next pass starts from the updated
        // list.
        const quint64 version = m_lernitsVersion;
        merged = co_await core::offThread(&mergeFetchedCatalog, m_lernits, result.lernits, completeness);
        if (!self)
            co_return;
        if (version == m_lernitsVersion)
            break;
        // A detail replaced a shown entry meanwhile: merge with the list as it is now.
    }

    // One reading serves both the displayed time and the saved file, so the two agree.
    const QDateTime now = m_clock();
    setLernits(std::move(merged));
    setTotalCount(result.total);
    setShowingCachedData(false);
    // A partial result leaves m_lastUpdated as it was, so the displayed time stays that of an
    // earlier catalogue.
    if (completeness == CatalogCompleteness::Partial) {
        setNotice(CatalogNotice {
            CatalogNotice::Kind::Warning, texts::partialCatalogue(result.loadedPageCount, result.lastPage)});
    } else {
        setLastUpdated(now);
        setNotice(std::nullopt);
    }
    // The progress flags stay up until the save ends, and a refresh requested during it joins this
    // one.
    core::discardResult(co_await coordinator->saveCatalog(m_lernits, result.total, completeness, now),
        "a failed save leaves the fetched catalogue shown; the next refresh fetches again");
    if (!self)
        co_return;
    endRefresh();
}

void CatalogStore::applyFailure(const LernitAPIFailure &failure)
{
    // A cancelled fetch says nothing about the platform, so the list and the notice stay as they
    // are.
    if (failure.isCancellation())
        return;
    if (!m_lernits.isEmpty()) {
        setShowingCachedData(true);
        setNotice(CatalogNotice {CatalogNotice::Kind::Warning, texts::offlineCatalogue()});
    } else {
        setNotice(CatalogNotice {CatalogNotice::Kind::Error, failure.message()});
    }
}

// The in-flight flag is cleared last: a slot that calls refresh() directly from one of these
// change signals still joins the ending refresh and starts no fetch.
void CatalogStore::endRefresh()
{
    setLoading(false);
    setRefreshing(false);
    m_interest.end();
    m_isRefreshInFlight = false;
}

QCoro::Task<Lernit> CatalogStore::loadDetail(Lernit lernit)
{
    const qint64 id = lernit.id();
    if (const qsizetype shown = indexOfID(m_lernits, id); shown >= 0 && m_lernits.at(shown).hasInstructorName())
        co_return Lernit(m_lernits.at(shown));
    if (lernit.hasInstructorName())
        co_return Lernit(lernit);
    // The shared result is copied out of the hash before waiting, because the caller that made the
    // request removes the entry when it finishes.
    if (const auto running = m_detailTasks.constFind(id); running != m_detailTasks.constEnd()) {
        const core::SharedResult<Lernit> shared = *running;
        co_return co_await shared.wait();
    }

    const core::SharedResult<Lernit> shared;
    // Registered before the request is awaited, so a second caller for the same id waits on this
    // result.
    m_detailTasks.insert(id, shared);
    const QPointer<CatalogStore> self(this);
    const LernitAPIClient client = m_apiClient;
    auto fetched = co_await client.fetchLernit(id, m_lifetime);
    // A failed request yields the caller's own Lernit, so those waiting always receive a value.
    const Lernit result = fetched ? std::move(fetched).value() : lernit;
    shared.set(result); // also when the store is gone: the callers that joined are waiting
    if (!self)
        co_return Lernit(result);
    // Removed after success and failure alike; a later call for a Lernit still without an
    // instructor name sends a new request.
    m_detailTasks.remove(id);

    if (!result.hasInstructorName()) {
        // Searched again because a refresh may have reordered or replaced the list during the
        // request.
        const qsizetype shown = indexOfID(m_lernits, id);
        co_return shown >= 0 ? Lernit(m_lernits.at(shown)) : Lernit(lernit);
    }
    const qsizetype entry = indexOfID(m_lernits, result.id());
    if (entry < 0)
        co_return Lernit(result);
    // The edit is made on a copy so that setLernits can compare old with new, signal the change
    // and advance the version.
    QList<Lernit> updated = m_lernits;
    updated[entry] = result;
    setLernits(std::move(updated));
    const std::shared_ptr<LernitCacheCoordinator> coordinator = m_cache.coordinator();
    core::discardResult(
        co_await coordinator->saveDetail(m_lernits), "the detail stays shown; the saved list keeps its older copy");
    co_return Lernit(result);
}

core::Result<void, core::FileError> CatalogStore::clearCache()
{
    // A failed removal returns here, leaving the time and the cached-data flag unchanged.
    CORE_TRY(m_cache.diskStore()->remove());
    setLastUpdated(std::nullopt);
    setShowingCachedData(false);
    return {};
}

void CatalogStore::setLernits(QList<Lernit> lernits)
{
    // An equal list neither signals nor advances the version, so it does not force a running merge
    // to repeat.
    if (lernits == m_lernits)
        return;
    m_lernits = std::move(lernits);
    ++m_lernitsVersion;
    Q_EMIT lernitsChanged();
}

void CatalogStore::setLoading(bool loading)
{
    core::publish(this, &CatalogStore::isLoadingChanged, m_isLoading, loading);
}

void CatalogStore::setRefreshing(bool refreshing)
{
    core::publish(this, &CatalogStore::isRefreshingChanged, m_isRefreshing, refreshing);
}

void CatalogStore::setNotice(std::optional<CatalogNotice> notice)
{
    core::publish(this, &CatalogStore::noticeChanged, m_notice, std::move(notice));
}

void CatalogStore::setLastUpdated(std::optional<QDateTime> lastUpdated)
{
    core::publish(this, &CatalogStore::lastUpdatedChanged, m_lastUpdated, std::move(lastUpdated));
}

void CatalogStore::setTotalCount(std::optional<qint64> totalCount)
{
    core::publish(this, &CatalogStore::totalCountChanged, m_totalCount, totalCount);
}

void CatalogStore::setShowingCachedData(bool showing)
{
    core::publish(this, &CatalogStore::isShowingCachedDataChanged, m_isShowingCachedData, showing);
}

} // namespace catalogue
