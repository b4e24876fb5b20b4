#include "LernitCacheCoordinator.h"

#include "core/OffThread.h"

namespace catalogue {

LernitCacheCoordinator::LernitCacheCoordinator(std::shared_ptr<LernitCacheDiskStore> diskStore)
    : m_diskStore(std::move(diskStore))
{
    // One thread, kept: the queue then runs strictly in submission order.
    m_executor.setMaxThreadCount(1);
    m_executor.setExpiryTimeout(-1);
}

LernitCacheCoordinator::~LernitCacheCoordinator()
{
    m_executor.waitForDone();
}

QCoro::Task<std::optional<CatalogCachePayload>> LernitCacheCoordinator::load()
{
    return core::awaitFuture(QtConcurrent::run(&m_executor, [store = m_diskStore] { return store->load(); }));
}

QCoro::Task<core::Result<void, core::FileError>> LernitCacheCoordinator::saveCatalog(
    QList<Lernit> lernits, qint64 total, CatalogCompleteness completeness, QDateTime fetchedAt)
{
    return core::awaitFuture(QtConcurrent::run(&m_executor,
        [store = m_diskStore, lernits = std::move(lernits), total, completeness, fetchedAt = std::move(fetchedAt)] {
            return store->saveCatalog(lernits, total, completeness, fetchedAt);
        }));
}

QCoro::Task<core::Result<void, core::FileError>> LernitCacheCoordinator::saveDetail(QList<Lernit> details)
{
    return core::awaitFuture(QtConcurrent::run(
        &m_executor, [store = m_diskStore, details = std::move(details)] { return store->saveDetail(details); }));
}

} // namespace catalogue
