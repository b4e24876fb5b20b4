#include "CacheFile.h"

#include "core/AtomicFile.h"
#include "core/JsonWrite.h"
#include "core/PlatformHost.h"

#include <QCoreApplication>
#include <QFile>

namespace catalogue {

namespace cache_file_detail {

// One thread, kept: the queue then runs strictly in submission order.
class CacheThread : public QThreadPool
{
public:
    CacheThread()
    {
        setMaxThreadCount(1);
        setExpiryTimeout(-1);
        // Queued work reads large arrays on Qt's global pool, which the application deletes as it
        // ends; a load still queued then would find no pool. Post routines run before that.
        qAddPostRoutine(&CacheThread::finishQueuedWork);
    }

private:
    static void finishQueuedWork();
};

} // namespace cache_file_detail

Q_GLOBAL_STATIC(cache_file_detail::CacheThread, cacheThread)

void cache_file_detail::CacheThread::finishQueuedWork()
{
    if (cacheThread.exists() && !cacheThread.isDestroyed())
        cacheThread()->waitForDone();
}

CacheFile::CacheFile(QString filePath, qint64 maximumBytes, QString platformHost)
    : m_filePath(std::move(filePath)), m_maximumBytes(maximumBytes),
      m_platformHost(platformHost.isEmpty() ? core::platformWebHost() : std::move(platformHost))
{ }

QThreadPool *CacheFile::thread()
{
    return cacheThread();
}

void CacheFile::waitForQueuedWork()
{
    cacheThread()->waitForDone();
}

core::Result<void, core::FileError> CacheFile::writeLocked(const QJsonObject &payload)
{
    QJsonObject named = payload;
    named.insert(detail::platformHostKey(), m_platformHost);
    core::Result<QByteArray, core::json::EncodeError> bytes = core::json::serialize(named);
    if (!bytes)
        return core::fail(core::FileError {m_filePath, bytes.error().description});
    if (bytes->size() > m_maximumBytes)
        return core::fail(core::FileError {
            m_filePath, QStringLiteral("The cache would be larger than allowed."), core::FileError::Kind::TooLarge});
    return core::writeFileAtomically(m_filePath, *bytes);
}

core::Result<void, core::FileError> CacheFile::remove()
{
    std::lock_guard lock(m_mutex);
    switch (core::fileEntryAt(m_filePath)) {
    case core::FileEntry::Missing:
        return {};
    case core::FileEntry::Directory:
        return core::fail(core::FileError {
            m_filePath, QStringLiteral("A folder is in the way of the file."), core::FileError::Kind::NotRegularFile});
    case core::FileEntry::RegularFile:
    case core::FileEntry::Other:
        break;
    }
    // Removes a link itself, never what it points to.
    QFile file(m_filePath);
    if (!file.remove())
        return core::fail(core::FileError {m_filePath, file.errorString()});
    return {};
}

} // namespace catalogue
