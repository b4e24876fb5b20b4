#include "LocalStorageReport.h"

#include <QByteArray>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace learner {

namespace {

qint64 storageFileBytes(const struct stat &info)
{
    // st_blocks counts 512-byte units on Linux whatever the file system's block size; it is the
    // space a sparse or compressed file really takes, as du reports it.
    if (info.st_blocks >= 0)
        return qint64(info.st_blocks) * 512;
    return info.st_size > 0 ? qint64(info.st_size) : 0;
}

// Sums one folder (already known to be a folder, not a link) without recursion, so a deep tree
// cannot exhaust the stack; each folder is opened without following a link in its place.
qint64 storageFolderBytes(const QByteArray &root)
{
    qint64 total = 0;
    std::vector<QByteArray> pending {root};
    while (!pending.empty()) {
        const QByteArray folder = std::move(pending.back());
        pending.pop_back();
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue; // vanished, replaced by a link or a file, or unreadable: counts 0
        DIR *dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            continue;
        }
        while (const dirent *entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue; // hidden entries, "." and ".." included
            if (entry->d_type == DT_LNK || entry->d_type == DT_FIFO || entry->d_type == DT_SOCK
                || entry->d_type == DT_CHR || entry->d_type == DT_BLK)
                continue;
            struct stat info
            {
            };
            if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // gone since it was listed
            if (S_ISDIR(info.st_mode)) {
                QByteArray child = folder;
                child.append('/').append(entry->d_name);
                pending.push_back(std::move(child));
            } else if (S_ISREG(info.st_mode)) {
                total += storageFileBytes(info);
            }
        }
        ::closedir(dir); // closes fd
    }
    return total;
}

} // namespace

qint64 LocalStorageReport::bytesOnDisk(const QString &path)
{
    if (path.isEmpty())
        return 0;
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info
    {
    };
    if (::lstat(encoded.constData(), &info) != 0)
        return 0;
    if (S_ISDIR(info.st_mode))
        return storageFolderBytes(encoded);
    if (S_ISREG(info.st_mode))
        return storageFileBytes(info);
    return 0; // a link, a FIFO or a device is never sized through
}

LocalStorageReport LocalStorageReport::measure(const StorageLocations &locations)
{
    LocalStorageReport report;
    report.downloadBytes = bytesOnDisk(locations.downloadsFolder);
    report.learningBytes = bytesOnDisk(locations.learningFolder);
    const qint64 offline = bytesOnDisk(locations.offlineFolder);
    // Files added to the downloads between the two walks could make the difference negative.
    report.savedDetailBytes = qMax<qint64>(0, offline - report.downloadBytes);
    const QString caches = locations.cacheFolder;
    report.cacheBytes = (caches.isEmpty() ? 0
                                          : bytesOnDisk(caches + QStringLiteral("/varnel-lernits.json"))
                                    + bytesOnDisk(caches + QStringLiteral("/varnel-featured.json")))
        // Two roots that are one folder (a temporary-folder fallback gone wrong) count once.
        + (locations.aiCachesRoot == locations.aiSupportRoot ? 0 : bytesOnDisk(locations.aiCachesRoot));
    report.aiBytes = bytesOnDisk(locations.aiSupportRoot);
    return report;
}

} // namespace learner
