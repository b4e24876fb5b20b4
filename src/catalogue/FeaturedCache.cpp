/*
 * Stores the featured picks through one shared CacheFile, holding its mutex around each read and
 * write. load() and save() do the blocking work; loadLater() and saveLater() pass them to
 * CacheFile::run.
 */
#include "FeaturedCache.h"

#include "CacheFreshness.h"
#include "CacheLocation.h"

#include <QDir>

namespace catalogue {

FeaturedCache::FeaturedCache(double freshnessInterval, const QString &directory, const QString &platformHost)
    : m_file(std::make_shared<CacheFile>(
        QDir(detail::cacheDirectory(directory)).filePath(fileName()), maximumFileBytes, platformHost)),
      m_freshnessInterval(freshnessInterval)
{ }

std::optional<FeaturedCachePayload> FeaturedCache::load() const
{
    std::lock_guard lock(m_file->mutex());
    return m_file->readLocked<FeaturedCachePayload>();
}

void FeaturedCache::save(const FeaturedCachePayload &payload) const
{
    std::lock_guard lock(m_file->mutex());
    core::discardResult(
        m_file->writeLocked(payload.toJson()), "a cache that is not saved is fetched again; the picks on screen stay");
}

QCoro::Task<std::optional<FeaturedCachePayload>> FeaturedCache::loadLater() const
{
    // The task captures a copy of this cache, which shares the file and its mutex, so it does not
    // depend on the caller's object staying alive.
    return CacheFile::run([cache = *this] { return cache.load(); });
}

QCoro::Task<void> FeaturedCache::saveLater(FeaturedCachePayload payload) const
{
    // The payload is moved into the task, so later changes to the caller's lists do not reach the
    // write.
    return CacheFile::run([cache = *this, payload = std::move(payload)] { cache.save(payload); });
}

core::Result<void, core::FileError> FeaturedCache::clear() const
{
    return m_file->remove();
}

bool FeaturedCache::isFresh(const FeaturedCachePayload &payload, const QDateTime &now) const
{
    return detail::isYoungerThan(payload.fetchedAt, now, m_freshnessInterval);
}

} // namespace catalogue
