#include "LernitCacheDiskStore.h"

#include "CacheLocation.h"

#include "core/AtomicFile.h"
#include "core/JsonWrite.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace catalogue {

LernitCacheDiskStore::LernitCacheDiskStore(QString filePath) : m_filePath(std::move(filePath)) { }

std::optional<CatalogCachePayload> LernitCacheDiskStore::load() const
{
    std::lock_guard lock(m_lock);
    return loadLocked();
}

std::optional<CatalogCachePayload> LernitCacheDiskStore::loadLocked() const
{
    return detail::readCachePayload<CatalogCachePayload>(m_filePath);
}

core::Result<void, core::FileError> LernitCacheDiskStore::writeLocked(const CatalogCachePayload &payload)
{
    core::Result<QByteArray, core::json::EncodeError> bytes = core::json::serialize(payload.toJson());
    if (!bytes)
        return core::fail(core::FileError {m_filePath, bytes.error().description});
    core::Result<void, core::FileError> written = core::writeFileAtomically(m_filePath, *bytes);
    if (written)
        ++m_writeCount;
    return written;
}

core::Result<void, core::FileError> LernitCacheDiskStore::saveCatalog(
    const QList<Lernit> &lernits, qint64 total, CatalogCompleteness completeness, const QDateTime &fetchedAt)
{
    std::lock_guard lock(m_lock);
    const std::optional<CatalogCachePayload> stored = loadLocked();

    // A stored list never holds an id twice when we wrote it; should it, the first copy counts.
    QHash<qint64, const Lernit *> storedByID;
    if (stored) {
        storedByID.reserve(stored->lernits.size());
        for (auto it = stored->lernits.crbegin(); it != stored->lernits.crend(); ++it)
            storedByID.insert(it->id(), &*it);
    }

    CatalogCachePayload payload;
    payload.catalogFetchedAt = fetchedAt;
    payload.isComplete = completeness == CatalogCompleteness::Complete;
    payload.total = total;
    payload.lernits.reserve(lernits.size());
    for (const Lernit &lernit : lernits)
        payload.lernits.push_back(lernit.merged(storedByID.value(lernit.id(), nullptr)));
    return writeLocked(payload);
}

core::Result<void, core::FileError> LernitCacheDiskStore::saveDetail(const QList<Lernit> &details)
{
    std::lock_guard lock(m_lock);
    std::optional<CatalogCachePayload> stored = loadLocked();
    if (!stored)
        return {};
    QHash<qint64, Lernit> detailsByID;
    detailsByID.reserve(details.size());
    for (const Lernit &detail : details)
        detailsByID.insert(detail.id(), detail); // a later record of an id replaces an earlier one
    for (Lernit &lernit : stored->lernits)
        lernit = lernit.mergedDetail(detailsByID);
    return writeLocked(*stored);
}

core::Result<void, core::FileError> LernitCacheDiskStore::remove()
{
    std::lock_guard lock(m_lock);
    if (!QFileInfo::exists(m_filePath))
        return {};
    QFile file(m_filePath);
    if (!file.remove())
        return core::fail(core::FileError {m_filePath, file.errorString()});
    return {};
}

} // namespace catalogue
