#pragma once

// FeaturedCache: the featured picks saved on disk, "varnel-featured.json" in the user's cache
// folder (QStandardPaths::CacheLocation; the temporary folder when there is none), or in the
// folder given (tests). The file is a CacheFile, like the catalogue's: one lock, the one cache
// thread, a size cap, replaced whole (atomically), damaged files read as no cache.
//
// Value semantics: copies share the file. Thread: load() and save() block (call them on the cache
// thread: loadLater(), saveLater()); clear() on the GUI thread.

#include "CacheFile.h"
#include "FeaturedCachePayload.h"
#include "core/FileError.h"
#include "core/Result.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace catalogue {

class FeaturedCache
{
public:
    static constexpr double defaultFreshnessInterval = CacheFile::freshnessInterval;
    // Far above a real list of picks (a few dozen records).
    static constexpr qint64 maximumFileBytes = 4 * 1024 * 1024;

    // `platformHost` empty: the app's platform host; a file saved for another host is no cache.
    explicit FeaturedCache(double freshnessInterval = defaultFreshnessInterval, const QString &directory = {},
        const QString &platformHost = {});

    static QString fileName() { return QStringLiteral("varnel-featured.json"); }

    const QString &filePath() const { return m_file->filePath(); }
    double freshnessInterval() const { return m_freshnessInterval; }

    // The saved payload, or none when the file is missing, unreadable or damaged.
    std::optional<FeaturedCachePayload> load() const;
    // Replaces the file; a failure is not reported (the next successful refresh writes again).
    void save(const FeaturedCachePayload &payload) const;
    // The same, on the cache thread.
    QCoro::Task<std::optional<FeaturedCachePayload>> loadLater() const;
    QCoro::Task<void> saveLater(FeaturedCachePayload payload) const;
    // Deletes the file when it exists; a missing file is no error.
    core::Result<void, core::FileError> clear() const;

    // Fetched strictly less than freshnessInterval seconds before `now` (a future time counts).
    bool isFresh(const FeaturedCachePayload &payload, const QDateTime &now) const;

private:
    std::shared_ptr<CacheFile> m_file;
    double m_freshnessInterval;
};

} // namespace catalogue
