#include "FeaturedCache.h"

#include "CacheFreshness.h"
#include "CacheLocation.h"
#include "core/AtomicFile.h"
#include "core/JsonWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace catalogue {

FeaturedCache::FeaturedCache(double freshnessInterval, const QString &directory)
    : m_filePath(QDir(detail::cacheDirectory(directory)).filePath(fileName())), m_freshnessInterval(freshnessInterval)
{ }

std::optional<FeaturedCachePayload> FeaturedCache::load() const
{
    return detail::readCachePayload<FeaturedCachePayload>(m_filePath);
}

void FeaturedCache::save(const FeaturedCachePayload &payload) const
{
    const core::Result<QByteArray, core::json::EncodeError> bytes = core::json::serialize(payload.toJson());
    if (!bytes)
        return;
    core::discardResult(core::writeFileAtomically(m_filePath, *bytes),
        "a cache that is not saved is fetched again; the picks on screen stay");
}

core::Result<void, core::FileError> FeaturedCache::clear() const
{
    if (!QFileInfo::exists(m_filePath))
        return {};
    QFile file(m_filePath);
    if (!file.remove())
        return core::fail(core::FileError {m_filePath, file.errorString()});
    return {};
}

bool FeaturedCache::isFresh(const FeaturedCachePayload &payload, const QDateTime &now) const
{
    return detail::isYoungerThan(payload.fetchedAt, now, m_freshnessInterval);
}

} // namespace catalogue
