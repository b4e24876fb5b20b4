/*
 * Mounts a size-limited tmpfs over a temporary folder, then fills, empties or remounts it on
 * request. A failed mount does not throw: the constructor leaves m_mounted false with a reason,
 * and the destructor and setReadOnly() check that flag before they touch the mount. fill() and
 * release() work together through one filler file name.
 */
#include "SmallFileSystem.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace test {

namespace {

const QLatin1String fillerName("filler.bin");

} // namespace

SmallFileSystem::SmallFileSystem(const QString &size) : m_size(size)
{
    if (!m_root.isValid()) {
        m_skipReason = QStringLiteral("no temporary folder");
        return;
    }
    const QByteArray options = "size=" + m_size.toLatin1() + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(m_root.path()).constData(), "tmpfs", 0, options.constData()) != 0) {
        m_skipReason = QStringLiteral("mount -t tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_mounted = true;
}

SmallFileSystem::~SmallFileSystem()
{
    // Must come before m_root is destroyed, which happens after this body: QTemporaryDir can then
    // remove a folder that is no longer a mount point.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_root.path()).constData(), MNT_DETACH);
}

void SmallFileSystem::fill()
{
    const int fd = ::open(QFile::encodeName(filePath(fillerName)).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0)
        return;
    static const char block[4096] = {};
    for (size_t size = sizeof block; size > 0;) {
        // Each failure halves the block, so 4096 reaches 0 after thirteen of them; a short write
        // keeps the size and tries again.
        if (::write(fd, block, size) < 0)
            size /= 2; // the last few bytes too
    }
    ::close(fd);
}

void SmallFileSystem::release()
{
    QFile::remove(filePath(fillerName));
}

bool SmallFileSystem::setReadOnly(bool readOnly)
{
    if (!m_mounted)
        return false;
    const QByteArray options = "size=" + m_size.toLatin1();
    const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
    return ::mount("tmpfs", QFile::encodeName(m_root.path()).constData(), "tmpfs", flags, options.constData()) == 0;
}

} // namespace test
