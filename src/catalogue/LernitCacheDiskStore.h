#pragma once

// LernitCacheDiskStore: what the catalogue cache "varnel-lernits.json" holds and how a save merges
// into it. The file itself (lock, thread, cap, read, write, delete) is a CacheFile.
//
// Every operation holds the file's lock from its first read to its last write, so a load never
// sees a partial save and two saves never interleave their read-merge-write. Files are replaced
// atomically: a reader (or a crash) sees the old file or the new one, never half of one.
// Reading never fails: a missing, unreadable or damaged file is no cache, and is left on disk
// until the next catalogue save replaces it.
// Thread: any; the catalogue store calls it from the file's thread, and remove() from the GUI
// thread. Ownership: shared by the cache's copies and its coordinator.

#include "CacheFile.h"
#include "CatalogCachePayload.h"
#include "CatalogCompleteness.h"
#include "Lernit.h"
#include "core/FileError.h"
#include "core/Result.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

namespace catalogue {

class LernitCacheDiskStore
{
public:
    // Larger than any real catalogue's file (20,000 records of about a kilobyte and a half).
    static constexpr qint64 maximumFileBytes = 48 * 1024 * 1024;

    // `platformHost` empty: the app's platform host.
    explicit LernitCacheDiskStore(QString filePath, QString platformHost = {});
    LernitCacheDiskStore(const LernitCacheDiskStore &) = delete;
    LernitCacheDiskStore &operator=(const LernitCacheDiskStore &) = delete;

    const QString &filePath() const { return m_file->filePath(); }
    const std::shared_ptr<CacheFile> &file() const { return m_file; }

    // The stored payload, or none when there is no usable file.
    std::optional<CatalogCachePayload> load() const;

    // Stores a fetched catalogue: the file afterwards holds exactly `lernits`, in that order, each
    // with the instructor name, web address and address lists the stored copy of the same id had
    // and the given one lacks.
    core::Result<void, core::FileError> saveCatalog(
        const QList<Lernit> &lernits, qint64 total, CatalogCompleteness completeness, const QDateTime &fetchedAt);

    // Brings detailed records into the stored list (ids not stored are not added), keeping the
    // fetch time, completeness and total. Writes nothing when there is no usable file.
    core::Result<void, core::FileError> saveDetail(const QList<Lernit> &details);

    // Deletes the file; no file is no error.
    core::Result<void, core::FileError> remove();

    // How many times this store has written the file (diagnostics).
    int writeCount() const { return m_writeCount.load(); }

private:
    std::optional<CatalogCachePayload> loadLocked() const;
    core::Result<void, core::FileError> writeLocked(const CatalogCachePayload &payload);

    const std::shared_ptr<CacheFile> m_file;
    std::atomic<int> m_writeCount = 0;
};

} // namespace catalogue
