/*
 * Wires the disk store and the coordinator over one cache file, and judges whether a loaded
 * payload is recent enough.
 */
#include "LernitCache.h"

#include "CacheFreshness.h"
#include "CacheLocation.h"

#include <QDir>

namespace catalogue {

// The coordinator is built from m_diskStore, so that member must stay declared before
// m_coordinator in the class.
LernitCache::LernitCache(double freshnessInterval, const QString &directory, const QString &platformHost)
    : m_diskStore(std::make_shared<LernitCacheDiskStore>(
        QDir(detail::cacheDirectory(directory)).filePath(fileName()), platformHost)),
      m_coordinator(std::make_shared<LernitCacheCoordinator>(m_diskStore)), m_freshnessInterval(freshnessInterval)
{ }

QString LernitCache::defaultDirectory()
{
    return detail::cacheDirectory();
}

bool LernitCache::isFresh(const CatalogCachePayload &payload, const QDateTime &now) const
{
    return payload.isComplete && detail::isYoungerThan(payload.catalogFetchedAt, now, m_freshnessInterval);
}

} // namespace catalogue
