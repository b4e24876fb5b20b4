#pragma once

// LernitCacheCoordinator: the catalogue store's cache work as tasks. Loads and saves run one at a
// time, in the order they were asked for, on the cache file's one thread (never the GUI thread),
// over the shared disk store.
//
// Thread: call from one thread (the GUI thread); the returned tasks resume there, from the event
// loop. Ownership: shared by the cache's copies; destroying it waits for the work already queued.
// The work itself never refers to the coordinator, so an awaiting coroutine may outlive it.

#include "CatalogCachePayload.h"
#include "CatalogCompleteness.h"
#include "LernitCacheDiskStore.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace catalogue {

class LernitCacheCoordinator
{
public:
    explicit LernitCacheCoordinator(std::shared_ptr<LernitCacheDiskStore> diskStore);
    ~LernitCacheCoordinator();
    LernitCacheCoordinator(const LernitCacheCoordinator &) = delete;
    LernitCacheCoordinator &operator=(const LernitCacheCoordinator &) = delete;

    const std::shared_ptr<LernitCacheDiskStore> &diskStore() const { return m_diskStore; }

    QCoro::Task<std::optional<CatalogCachePayload>> load();
    QCoro::Task<core::Result<void, core::FileError>> saveCatalog(
        QList<Lernit> lernits, qint64 total, CatalogCompleteness completeness, QDateTime fetchedAt);
    QCoro::Task<core::Result<void, core::FileError>> saveDetail(QList<Lernit> details);

private:
    std::shared_ptr<LernitCacheDiskStore> m_diskStore;
};

} // namespace catalogue
