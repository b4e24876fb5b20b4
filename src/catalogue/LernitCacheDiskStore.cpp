/*
 * Merges new catalogue data into the stored payload and writes the whole result back. The public
 * load and both saves take the file's mutex once and then call the Locked helpers, which expect it
 * to be held. A catalogue save starts from the given list and fills gaps from the stored one; a
 * detail save starts from the stored list.
 */
#include "LernitCacheDiskStore.h"

#include <QHash>

namespace catalogue {

LernitCacheDiskStore::LernitCacheDiskStore(QString filePath, QString platformHost)
    : m_file(std::make_shared<CacheFile>(std::move(filePath), maximumFileBytes, std::move(platformHost)))
{ }

std::optional<CatalogCachePayload> LernitCacheDiskStore::load() const
{
    std::lock_guard lock(m_file->mutex());
    return loadLocked();
}

std::optional<CatalogCachePayload> LernitCacheDiskStore::loadLocked() const
{
    return m_file->readLocked<CatalogCachePayload>();
}

core::Result<void, core::FileError> LernitCacheDiskStore::writeLocked(const CatalogCachePayload &payload)
{
    core::Result<void, core::FileError> written = m_file->writeLocked(payload.toJson());
    // Failed writes are not counted.
    if (written)
        ++m_writeCount;
    return written;
}

core::Result<void, core::FileError> LernitCacheDiskStore::saveCatalog(
    const QList<Lernit> &lernits, qint64 total, CatalogCompleteness completeness, const QDateTime &fetchedAt)
{
    std::lock_guard lock(m_file->mutex());
    const std::optional<CatalogCachePayload> stored = loadLocked();

    // A stored list never holds an id twice when we wrote it; should it, the first copy counts.
    QHash<qint64, const Lernit *> storedByID;
    // The map points into stored->lernits, so that list must stay alive and unchanged until the
    // merge below is done.
    if (stored) {
        storedByID.reserve(stored->lernits.size());
        // insert() replaces an earlier entry, so walking backwards leaves the first copy of an id
        // in the map.
        for (auto it = stored->lernits.crbegin(); it != stored->lernits.crend(); ++it)
            storedByID.insert(it->id(), &*it);
    }

    CatalogCachePayload payload;
    payload.catalogFetchedAt = fetchedAt;
    payload.isComplete = completeness == CatalogCompleteness::Complete;
    payload.total = total;
    payload.lernits.reserve(lernits.size());
    // An id that is not stored gets a null pointer, and a stored record missing from `lernits` is
    // dropped.
    for (const Lernit &lernit : lernits)
        payload.lernits.push_back(lernit.merged(storedByID.value(lernit.id(), nullptr)));
    return writeLocked(payload);
}

core::Result<void, core::FileError> LernitCacheDiskStore::saveDetail(const QList<Lernit> &details)
{
    std::lock_guard lock(m_file->mutex());
    std::optional<CatalogCachePayload> stored = loadLocked();
    // Details alone cannot make a catalogue, so having nothing to merge into counts as success.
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
    return m_file->remove();
}

} // namespace catalogue
