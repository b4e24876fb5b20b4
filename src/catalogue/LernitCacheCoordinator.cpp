/*
 * Turns the disk store's blocking calls into tasks by handing each one to CacheFile::run as a
 * lambda. Each lambda holds its own reference to the store and owns its arguments, so nothing in
 * it points back to the coordinator or the caller.
 */
#include "LernitCacheCoordinator.h"

namespace catalogue {

LernitCacheCoordinator::LernitCacheCoordinator(std::shared_ptr<LernitCacheDiskStore> diskStore)
    : m_diskStore(std::move(diskStore))
{ }

// Queued work holds the disk store, never the coordinator, so this is never queued work.
LernitCacheCoordinator::~LernitCacheCoordinator()
{
    CacheFile::waitForQueuedWork();
}

QCoro::Task<std::optional<CatalogCachePayload>> LernitCacheCoordinator::load()
{
    return CacheFile::run([store = m_diskStore] { return store->load(); });
}

QCoro::Task<core::Result<void, core::FileError>> LernitCacheCoordinator::saveCatalog(
    QList<Lernit> lernits, qint64 total, CatalogCompleteness completeness, QDateTime fetchedAt)
{
    // The store takes these by reference; the lambda's own copies keep them valid until it has
    // run.
    return CacheFile::run(
        [store = m_diskStore, lernits = std::move(lernits), total, completeness, fetchedAt = std::move(fetchedAt)] {
            return store->saveCatalog(lernits, total, completeness, fetchedAt);
        });
}

QCoro::Task<core::Result<void, core::FileError>> LernitCacheCoordinator::saveDetail(QList<Lernit> details)
{
    return CacheFile::run([store = m_diskStore, details = std::move(details)] { return store->saveDetail(details); });
}

} // namespace catalogue
