#pragma once

// FeaturedCache: the featured picks saved on disk, "varnel-featured.json" in the user's cache
// folder (QStandardPaths::CacheLocation; the temporary folder when there is none), or in the
// folder given (tests). Only the featured store writes it, one refresh at a time, so it has no
// lock; the file is always replaced whole (atomically).
//
// Value semantics. Thread: load() and save() run on a worker thread started by the store;
// clear() on the GUI thread.

#include "FeaturedCachePayload.h"
#include "core/FileError.h"
#include "core/Result.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace catalogue {

class FeaturedCache
{
public:
    static constexpr double defaultFreshnessInterval = 21600; // seconds: 6 hours

    explicit FeaturedCache(double freshnessInterval = defaultFreshnessInterval, const QString &directory = {});

    static QString fileName() { return QStringLiteral("varnel-featured.json"); }

    const QString &filePath() const { return m_filePath; }
    double freshnessInterval() const { return m_freshnessInterval; }

    // The saved payload, or none when the file is missing, unreadable or damaged.
    std::optional<FeaturedCachePayload> load() const;
    // Replaces the file; a failure is not reported (the next successful refresh writes again).
    void save(const FeaturedCachePayload &payload) const;
    // Deletes the file when it exists; a missing file is no error.
    core::Result<void, core::FileError> clear() const;

    // Fetched strictly less than freshnessInterval seconds before `now` (a future time counts).
    bool isFresh(const FeaturedCachePayload &payload, const QDateTime &now) const;

private:
    QString m_filePath;
    double m_freshnessInterval;
};

} // namespace catalogue
