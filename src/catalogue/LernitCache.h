#pragma once

// LernitCache: the catalogue saved on disk, so the catalogue screens show it at once on start and
// while offline, and a recent complete catalogue spares a refetch. The file is
// "varnel-lernits.json" in the user's cache folder (QStandardPaths::CacheLocation; the temporary
// folder when there is none), or in the folder given (tests).
//
// Value semantics: copies share one disk store and one coordinator. Constructing touches no file.
// Thread: construct and use on the GUI thread; see the disk store and coordinator for theirs.

#include "CatalogCachePayload.h"
#include "LernitCacheCoordinator.h"
#include "LernitCacheDiskStore.h"

#include <QDateTime>
#include <QString>

#include <memory>

namespace catalogue {

class LernitCache
{
public:
    static constexpr double defaultFreshnessInterval = CacheFile::freshnessInterval;

    // `platformHost` empty: the app's platform host; a file saved for another host is no cache.
    explicit LernitCache(double freshnessInterval = defaultFreshnessInterval, const QString &directory = {},
        const QString &platformHost = {});

    static QString fileName() { return QStringLiteral("varnel-lernits.json"); }
    // The user's cache folder, or the temporary folder when the system names none.
    static QString defaultDirectory();

    const std::shared_ptr<LernitCacheDiskStore> &diskStore() const { return m_diskStore; }
    const std::shared_ptr<LernitCacheCoordinator> &coordinator() const { return m_coordinator; }
    double freshnessInterval() const { return m_freshnessInterval; }

    // A complete catalogue fetched less than freshnessInterval seconds before `now` (strictly; a
    // fetch time in the future counts as fresh). An incomplete one is never fresh.
    bool isFresh(const CatalogCachePayload &payload, const QDateTime &now) const;

private:
    std::shared_ptr<LernitCacheDiskStore> m_diskStore;
    std::shared_ptr<LernitCacheCoordinator> m_coordinator;
    double m_freshnessInterval;
};

} // namespace catalogue
