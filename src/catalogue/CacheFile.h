#pragma once

// CacheFile: one cache file of the catalogue ("varnel-lernits.json", "varnel-featured.json") and
// everything that touches it: its lock, its one worker thread, its size cap, and how it is read,
// replaced and deleted. The catalogue cache and the featured cache both work through one.
//
// Reading never fails: a missing, unreadable or damaged file (undecodable, larger than the cap, a
// link, a FIFO, a folder) is no cache, and stays until the next save replaces it; a link or FIFO is
// replaced then, never written through, and what it points to is left untouched.
// A file is tied to the platform host it was fetched from: a save names the host, and a file of
// another host (a demo server's, say) is no cache for this one; it is left in place until this
// host's next save replaces it.
// Thread: any. Every read-merge-write holds mutex() from its first read to its last write. run()
// queues work on the one cache thread (shared by the cache files), strictly in order, and resumes
// the awaiting coroutine on its own thread from the event loop. Ownership: shared by the cache
// values and by the queued work that uses it (shared_ptr), so it never waits for itself.

#include "CacheLocation.h"
#include "core/FileError.h"
#include "core/OffThread.h"
#include "core/Result.h"

#include <QJsonObject>
#include <QString>
#include <QThreadPool>

#include <mutex>
#include <optional>
#include <type_traits>

namespace catalogue {

class CacheFile
{
public:
    // How long a saved catalogue or featured list counts as fresh: 6 hours, for both caches.
    static constexpr double freshnessInterval = 21600; // seconds

    // `platformHost` empty: the app's platform host (core::platformWebHost()).
    CacheFile(QString filePath, qint64 maximumBytes, QString platformHost = {});
    CacheFile(const CacheFile &) = delete;
    CacheFile &operator=(const CacheFile &) = delete;

    const QString &filePath() const { return m_filePath; }
    qint64 maximumBytes() const { return m_maximumBytes; }
    std::mutex &mutex() const { return m_mutex; }

    // Hold mutex() around these two.
    // `Payload::fromBytes(const QByteArray &) -> core::json::Read<Payload>`.
    template <class Payload> std::optional<Payload> readLocked() const
    {
        return detail::readCachePayload<Payload>(m_filePath, m_maximumBytes, m_platformHost);
    }
    // Replaces the file whole; a payload over the cap is refused (it could not be read back).
    core::Result<void, core::FileError> writeLocked(const QJsonObject &payload);

    // Deletes the file, or whatever non-folder entry is in its place; nothing there is no error.
    core::Result<void, core::FileError> remove();

    // Runs `work` (a callable without arguments) on the cache thread, after the work queued before.
    template <class F> static auto run(F work) -> QCoro::Task<std::invoke_result_t<F>>
    {
        return core::awaitFuture(QtConcurrent::run(thread(), std::move(work)));
    }
    // Waits until the work queued so far has run. Never call it from queued work.
    static void waitForQueuedWork();

private:
    const QString m_filePath;
    const qint64 m_maximumBytes;
    const QString m_platformHost;
    mutable std::mutex m_mutex;

    static QThreadPool *thread();
};

} // namespace catalogue
