/*
 * Replaces files so that a reader of the path finds either the old content or the complete new
 * one. New data goes to a temporary file in the target's own folder, is synced and closed, and
 * only then renamed over the target; a failure after the temporary file was created removes it
 * again. Reads and copies check the type of the entry before opening it and once more on the open
 * descriptor. Errors travel as errno values inside the helpers and become a FileError with the
 * path at the outer functions.
 */
#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace core {

namespace atomic_file_detail {

constexpr mode_t privateDirectoryMode = 0700;
constexpr mode_t privateFileMode = 0600;
const QLatin1String temporaryMarker(".varnel-tmp-");

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

FileError failure(const QString &path, int error, FileError::Kind kind = FileError::Kind::Io)
{
    return FileError {path, systemReason(error), kind};
}

// Closes a descriptor on every path out of a function.
class Descriptor
{
public:
    // Takes over the descriptor. A negative number is accepted, so the result of open can be
    // passed straight in and tested with isValid.
    explicit Descriptor(int fd) : m_fd(fd) { }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same number twice.
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }
    // Closes now and reports the close's own error (NFS and full disks can report it only here).
    int close()
    {
        // The member is set to -1 before the close, so the destructor does not close the number
        // again; by then another thread could have been given the same number for a file of its
        // own.
        const int result = ::close(std::exchange(m_fd, -1));
        return result == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

// For "a.txt" this gives a name like ".a.txt.varnel-tmp-Ab3dE9". isTemporaryFileName has the
// marker, the suffix length and the alphabet written into its pattern, so a change here needs the
// same change there.
QString temporaryName(const QString &fileName)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix;
    // sizeof counts the terminating zero, so one less gives the 62 characters, and bounded yields
    // an index from 0 to 61.
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet) - 1)]);
    // Leaves room for the marker within the 255 bytes of a file name.
    return QLatin1Char('.') + fileName.left(200) + temporaryMarker + suffix;
}

// Returns 0 or an errno value. write may take only part of the data: if it takes 4 of 10 bytes,
// the next turn starts at the fifth byte with 6 left.
int writeAll(int fd, const QByteArray &data)
{
    const char *next = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // No progress and no error would repeat forever, so it is reported as an I/O error.
        if (written == 0)
            return EIO;
        next += written;
        left -= written;
    }
    return 0;
}

// A rename changes the folder, not the file, so syncing the file alone does not make the new name
// survive a power loss.
void syncFolder(const QString &folder)
{
    // Best effort: some file systems refuse to sync a folder; the new file is in place either way.
    Descriptor fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.isValid())
        ::fsync(fd.get());
}

} // namespace atomic_file_detail

using namespace atomic_file_detail;

// lstat looks at the entry itself, so a symbolic link is Other even when it points to a regular
// file. A failed lstat reads as Missing whatever its cause.
FileEntry fileEntryAt(const QString &path)
{
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return FileEntry::Missing;
    if (S_ISREG(status.st_mode))
        return FileEntry::RegularFile;
    if (S_ISDIR(status.st_mode))
        return FileEntry::Directory;
    return FileEntry::Other;
}

// Folders that exist already keep their mode; only the ones created here are private.
Result<void, FileError> ensurePrivateDirectory(const QString &directory)
{
    const QString absolute = QDir::cleanPath(QFileInfo(directory).absoluteFilePath());
    // Walk up to the nearest folder that exists, then create the missing ones top down, each 0700
    // (mkpath would give the parents the default 0755).
    QStringList missing;
    QString existing = absolute;
    for (;;) {
        const QFileInfo info(existing);
        if (info.exists()) {
            if (!info.isDir())
                return fail(FileError {
                    existing, QStringLiteral("A file is in the way of the folder."), FileError::Kind::NotRegularFile});
            break;
        }
        // With only /a present, /a/b/c is put in first and /a/b before it, so the list runs from
        // parent to child, as mkdir needs.
        missing.prepend(existing);
        const QString parent = QFileInfo(existing).path();
        // The root is its own parent; without this stop the walk would not end.
        if (parent == existing)
            break;
        existing = parent;
    }
    // EEXIST is let through because another process may have created the folder since the walk.
    // The name may also be held by something that is not a folder, which the check after the loop
    // finds.
    for (const QString &folder : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(folder).constData(), privateDirectoryMode) != 0 && errno != EEXIST)
            return fail(failure(folder, errno));
    }
    if (!QFileInfo(absolute).isDir())
        return fail(FileError {absolute, QStringLiteral("The folder could not be created.")});
    return {};
}

Result<void, FileError> writeFileAtomically(const QString &path, const QByteArray &data)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (Result<void, FileError> made = ensurePrivateDirectory(folder); !made)
        return made;
    // rename would refuse a folder as well, but only after all the data had been written, and with
    // a less precise kind of error.
    if (fileEntryAt(path) == FileEntry::Directory)
        return fail(
            FileError {path, QStringLiteral("A folder is in the way of the file."), FileError::Kind::NotRegularFile});

    // O_EXCL and O_NOFOLLOW: the temporary file is always a new file of ours, never something a
    // link points to.
    QString temporary;
    int fdNumber = -1;
    // Only a name already in use is worth another try, and each try draws a new suffix. After 16
    // such collisions the write fails with EEXIST.
    for (int attempt = 0; attempt < 16 && fdNumber < 0; ++attempt) {
        // In the target's folder because rename cannot move a file from one file system to
        // another.
        temporary = folder + QLatin1Char('/') + temporaryName(info.fileName());
        fdNumber = ::open(QFile::encodeName(temporary).constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, privateFileMode);
        if (fdNumber < 0 && errno != EEXIST)
            return fail(failure(path, errno));
    }
    if (fdNumber < 0)
        return fail(failure(path, EEXIST));
    Descriptor fd(fdNumber);
    const QByteArray temporaryBytes = QFile::encodeName(temporary);
    // The error arrives by value, so the errno of the failed step survives the close and the
    // unlink, which may set their own.
    const auto giveUp = [&](int error) {
        fd.close();
        ::unlink(temporaryBytes.constData());
        return fail(failure(path, error));
    };

    if (const int error = writeAll(fd.get(), data))
        return giveUp(error);
    // A delayed-allocation file system may report a full disk only when the data goes to disk.
    if (::fsync(fd.get()) != 0)
        return giveUp(errno);
    // Closed before the rename, so an error that shows only now leaves the old file in place.
    // giveUp is not used because the descriptor has been given up already.
    if (const int error = fd.close()) {
        ::unlink(temporaryBytes.constData());
        return fail(failure(path, error));
    }
    // rename replaces a link or FIFO itself, not what it points to.
    if (::rename(temporaryBytes.constData(), QFile::encodeName(path).constData()) != 0) {
        // Kept before unlink can overwrite errno.
        const int error = errno;
        ::unlink(temporaryBytes.constData());
        return fail(failure(path, error));
    }
    syncFolder(folder);
    return {};
}

namespace atomic_file_detail {

// A new temporary file of ours in `folder` for `fileName` (O_EXCL, never through a link), or the
// error that made it impossible.
Result<std::pair<int, QString>, int> openTemporaryFile(const QString &folder, const QString &fileName)
{
    // On success the caller owns the descriptor and has to rename or remove the file; nothing here
    // cleans it up later.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString temporary = folder + QLatin1Char('/') + temporaryName(fileName);
        const int fd = ::open(QFile::encodeName(temporary).constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, privateFileMode);
        if (fd >= 0)
            return std::pair {fd, temporary};
        if (errno != EEXIST)
            return fail(errno);
    }
    return fail(EEXIST);
}

// Streams everything readable from `from` into `to`; 0 or the first error.
int copyAll(int from, int to)
{
    QByteArray chunk(1024 * 1024, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(from, chunk.data(), size_t(chunk.size()));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            return 0;
        // fromRawData wraps the chunk without copying it. That holds because writeAll is done with
        // the bytes before the next read overwrites them.
        if (const int error = writeAll(to, QByteArray::fromRawData(chunk.constData(), qsizetype(got))))
            return error;
    }
}

} // namespace atomic_file_detail

// Streams the content in chunks, so the size of the file does not matter for memory. The
// permissions of the source are not carried over: the target is a new file with the private mode.
Result<void, FileError> copyFileAtomically(const QString &source, const QString &target)
{
    switch (fileEntryAt(source)) {
    case FileEntry::Missing:
        return fail(FileError {source, QStringLiteral("The file does not exist."), FileError::Kind::Missing});
    case FileEntry::Directory:
    case FileEntry::Other:
        return fail(FileError {source, QStringLiteral("Not a regular file."), FileError::Kind::NotRegularFile});
    case FileEntry::RegularFile:
        break;
    }
    Descriptor input(::open(QFile::encodeName(source).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!input.isValid())
        return fail(failure(source, errno));
    // The path may have been given to another entry since the first check; fstat describes the
    // file that was really opened.
    struct stat status;
    if (::fstat(input.get(), &status) != 0)
        return fail(failure(source, errno));
    if (!S_ISREG(status.st_mode))
        return fail(FileError {source, QStringLiteral("Not a regular file."), FileError::Kind::NotRegularFile});
    if (fileEntryAt(target) == FileEntry::Directory)
        return fail(
            FileError {target, QStringLiteral("A folder is in the way of the file."), FileError::Kind::NotRegularFile});

    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    // The target's folder has to exist: unlike writeFileAtomically, a copy does not create it, and
    // a missing one fails here with the error of open.
    auto opened = openTemporaryFile(folder, info.fileName());
    if (!opened)
        return fail(failure(target, opened.error()));
    Descriptor output(opened->first);
    const QByteArray temporary = QFile::encodeName(opened->second);
    const auto giveUp = [&](int error) {
        output.close();
        ::unlink(temporary.constData());
        return fail(failure(target, error));
    };
    if (const int error = copyAll(input.get(), output.get()))
        return giveUp(error);
    // As for a write: a full disk may show only when the data goes to disk.
    if (::fsync(output.get()) != 0)
        return giveUp(errno);
    if (const int error = output.close()) {
        ::unlink(temporary.constData());
        return fail(failure(target, error));
    }
    if (::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return fail(failure(target, error));
    }
    syncFolder(folder);
    return {};
}

// Returns the whole content or an error, never a shortened file. A file of exactly maxBytes is
// accepted.
Result<QByteArray, FileError> readWholeFile(const QString &path, qint64 maxBytes)
{
    const QByteArray name = QFile::encodeName(path);
    // Checked before opening: opening a device can have effects of its own.
    switch (fileEntryAt(path)) {
    case FileEntry::Missing:
        return fail(FileError {path, QStringLiteral("The file does not exist."), FileError::Kind::Missing});
    case FileEntry::Directory:
    case FileEntry::Other:
        return fail(FileError {path, QStringLiteral("Not a regular file."), FileError::Kind::NotRegularFile});
    case FileEntry::RegularFile:
        break;
    }
    // O_NONBLOCK: a FIFO put in place between the check and the open must not hang the reader.
    Descriptor fd(::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // The entry can change after the check: ENOENT means it has gone since, and ELOOP is what
    // O_NOFOLLOW gives when a link has taken its place.
    if (!fd.isValid()) {
        const int error = errno;
        return fail(failure(path, error,
            error == ENOENT ? FileError::Kind::Missing
                            : (error == ELOOP ? FileError::Kind::NotRegularFile : FileError::Kind::Io)));
    }
    struct stat status;
    if (::fstat(fd.get(), &status) != 0)
        return fail(failure(path, errno));
    if (!S_ISREG(status.st_mode))
        return fail(FileError {path, QStringLiteral("Not a regular file."), FileError::Kind::NotRegularFile});
    // Refuses a large file before any memory is reserved for it.
    if (status.st_size > maxBytes)
        return fail(FileError {path, QStringLiteral("The file is larger than allowed."), FileError::Kind::TooLarge});

    // The size can change while we read: never take more than the cap.
    QByteArray data;
    // The extra byte leaves room for the read that finds the end: a file of 10 bytes gets a buffer
    // of 11, and the second read returns 0 without growing it. At the cap, the same byte reveals a
    // file that has grown.
    data.resize(qsizetype(std::min<qint64>(status.st_size, maxBytes)) + 1);
    qint64 total = 0;
    for (;;) {
        if (total == data.size()) {
            if (total > maxBytes)
                return fail(
                    FileError {path, QStringLiteral("The file is larger than allowed."), FileError::Kind::TooLarge});
            // Growth stops one byte past the cap. With a cap of 100 and a full buffer of 11, the
            // new size is 101 rather than 4118; if that fills as well, the file is too large.
            data.resize(qsizetype(std::min<qint64>(maxBytes + 1, data.size() * 2 + 4096)));
        }
        const ssize_t got = ::read(fd.get(), data.data() + total, size_t(data.size() - total));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail(failure(path, errno));
        }
        if (got == 0)
            break;
        total += got;
    }
    if (total > maxBytes)
        return fail(FileError {path, QStringLiteral("The file is larger than allowed."), FileError::Kind::TooLarge});
    data.resize(qsizetype(total));
    return data;
}

// chmod follows links, so only an entry that is itself a regular file is changed. A failure is not
// reported.
void makeFilePrivate(const QString &path)
{
    if (fileEntryAt(path) == FileEntry::RegularFile)
        ::chmod(QFile::encodeName(path).constData(), privateFileMode);
}

bool isTemporaryFileName(const QString &fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.varnel-tmp-[A-Za-z0-9]{6}$"));
    return pattern.match(fileName).hasMatch();
}

// Returns how many files were really removed. A leftover is known by its name alone, with no
// regard to age, so a sweep must not run while a write or copy into the same folder is under way:
// it would take the temporary file away before the rename.
int sweepTemporaryFiles(const QString &directory)
{
    int removed = 0;
    // Hidden is needed because temporary names begin with a dot.
    const QStringList names
        = QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QString path = directory + QLatin1Char('/') + name;
        // The listing can include links to files, so the entry itself is checked before it is
        // removed.
        if (isTemporaryFileName(name) && fileEntryAt(path) == FileEntry::RegularFile
            && ::unlink(QFile::encodeName(path).constData()) == 0)
            ++removed;
    }
    return removed;
}

} // namespace core
