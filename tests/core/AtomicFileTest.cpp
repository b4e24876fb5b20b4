/*
 * Checks that files are written, read, copied and swept as a whole or not at all. The tests
 * provoke failures with a file-size limit, a full or read-only disk, and folders, links and FIFOs
 * where a file should be, then check that the old content is intact and no temporary file remains.
 * Each test works in its own temporary folder or small file system. contentOf and entriesOf look
 * at the disk with plain Qt calls, so their answers do not depend on the functions under test.
 */
#include "core/AtomicFile.h"

#include "support/SmallFileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace core;

TEST(AtomicFile, WritesPrivateFilesInPrivateFolders)
{
    QTemporaryDir root;
    // Neither a nor b exists yet; the write has to create both.
    const QString path = root.filePath(QStringLiteral("a/b/data.json"));
    ASSERT_TRUE(writeFileAtomically(path, "{\"x\":1}").ok());
    EXPECT_EQ(*readWholeFile(path), QByteArray("{\"x\":1}"));
    const QFile::Permissions filePermissions = QFileInfo(path).permissions();
    // The mask picks out the group and other rights, so a single one of them being set fails the
    // check.
    EXPECT_FALSE(filePermissions & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther));
    const QFile::Permissions dirPermissions = QFileInfo(root.filePath(QStringLiteral("a/b"))).permissions();
    EXPECT_FALSE(dirPermissions & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther));
}

TEST(AtomicFile, ReplacesWholeAndKeepsOldContentOnFailure)
{
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("data.json"));
    ASSERT_TRUE(writeFileAtomically(path, "old").ok());
    ASSERT_TRUE(writeFileAtomically(path, "new content").ok());
    EXPECT_EQ(*readWholeFile(path), QByteArray("new content"));

    // A file-size limit makes the write fail half-way even for root, who ignores folder
    // permissions; the old file must still be there, whole.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write call fail with an error that can be reported.
    const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, so it can be raised again without privileges. The write
    // below is 1 MB against a limit of 4096 bytes.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const Result<void, FileError> result = writeFileAtomically(path, QByteArray(1 << 20, 'x'));
    // Limit and handler belong to the whole process, so they are put back before any check;
    // otherwise later tests, or a log written to a file, would run into them.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(*readWholeFile(path), QByteArray("new content"));
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files), QStringList {QStringLiteral("data.json")});
}

TEST(AtomicFile, AFolderInTheWayIsAnError)
{
    QTemporaryDir root;
    QDir(root.path()).mkdir(QStringLiteral("data.json"));
    EXPECT_FALSE(writeFileAtomically(root.filePath(QStringLiteral("data.json")), "x").ok());
    EXPECT_FALSE(readWholeFile(root.filePath(QStringLiteral("missing"))).ok());
    // The temporary QFile closes at the end of the statement and leaves an empty file, which then
    // stands where the next write needs a folder.
    ASSERT_TRUE(QFile(root.filePath(QStringLiteral("blocker"))).open(QIODevice::WriteOnly));
    EXPECT_FALSE(writeFileAtomically(root.filePath(QStringLiteral("blocker/data.json")), "x").ok());
}

namespace {

QByteArray contentOf(const QString &path)
{
    // The fallback text matches none of the contents the tests write, so an unreadable file can't
    // pass for an expected one.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QStringList entriesOf(const QString &folder)
{
    // Temporary names start with a dot, so they show up only with Hidden; System adds FIFOs and
    // links that lead nowhere.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// A full disk: the save fails, the previous file stays whole and no temporary file is left, for a
// file smaller than any write buffer and for one larger than the disk.
TEST(AtomicFile, AFullDiskKeepsThePreviousFile)
{
    // The 100 bytes can sit in a buffer, so the lack of space may show only when they are flushed;
    // 4 MB fails while writing.
    for (const qsizetype size : {qsizetype(100), qsizetype(4 * 1024 * 1024)}) {
        SCOPED_TRACE(size);
        test::SmallFileSystem disk;
        VARNEL_REQUIRE_SMALL_FILE_SYSTEM(disk);
        const QString path = disk.filePath(QStringLiteral("data/file.json"));
        // The folder and the first version must exist before the disk is filled, as there is no
        // room for them afterwards.
        ASSERT_TRUE(writeFileAtomically(path, "previous").ok());
        disk.fill();
        const Result<void, FileError> written = writeFileAtomically(path, QByteArray(size, 'n'));
        ASSERT_FALSE(written.ok());
        EXPECT_FALSE(written.error().reason.isEmpty());
        EXPECT_EQ(contentOf(path), QByteArray("previous"));
        EXPECT_EQ(entriesOf(disk.filePath(QStringLiteral("data"))), QStringList {QStringLiteral("file.json")});
        // With space back, the same path must be writable again: the failed save left nothing in
        // the way.
        disk.release();
        ASSERT_TRUE(writeFileAtomically(path, "after").ok());
        EXPECT_EQ(contentOf(path), QByteArray("after"));
    }
}

// Something that is not a regular file in the place of one of ours: a write replaces the entry
// itself (never writes through it, never blocks on it), a read refuses it without blocking.
TEST(AtomicFile, NonRegularEntriesAreNeverWrittenThroughOrReadFrom)
{
    enum class Entry { LinkToFile, DanglingLink, Fifo, LinkToFifo };
    for (const Entry entry : {Entry::LinkToFile, Entry::DanglingLink, Entry::Fifo, Entry::LinkToFifo}) {
        SCOPED_TRACE(int(entry));
        QTemporaryDir root;
        // The file outside plays the target of a link. It must come through the write below
        // unchanged, or stay missing if it never existed.
        const QString outside = root.filePath(QStringLiteral("bashrc"));
        const QString path = root.filePath(QStringLiteral("cache.json"));
        switch (entry) {
        case Entry::LinkToFile:
            ASSERT_TRUE(writeFileAtomically(outside, "keep me").ok());
            ASSERT_TRUE(QFile::link(outside, path));
            break;
        case Entry::DanglingLink:
            ASSERT_TRUE(QFile::link(outside, path));
            break;
        case Entry::Fifo:
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            break;
        case Entry::LinkToFifo:
            ASSERT_EQ(::mkfifo(QFile::encodeName(outside).constData(), 0600), 0);
            ASSERT_TRUE(QFile::link(outside, path));
            break;
        }
        // Opening a FIFO for reading normally waits for a writer, and there is none here, so a
        // reader that simply opened the path would hang the test.
        const Result<QByteArray, FileError> read = readWholeFile(path);
        ASSERT_FALSE(read.ok());
        // The entry itself is judged, not what it points to: a link to a good file is refused, and
        // a dangling link is not reported as Missing.
        EXPECT_EQ(read.error().kind, FileError::Kind::NotRegularFile);
        EXPECT_TRUE(read.error().isDamage());

        ASSERT_TRUE(writeFileAtomically(path, "ours").ok());
        // The link or FIFO is gone and a regular file has its name; writing through a link would
        // have left the link in place.
        EXPECT_EQ(fileEntryAt(path), FileEntry::RegularFile);
        EXPECT_EQ(*readWholeFile(path), QByteArray("ours"));
        // What the link pointed to must be as before: the file keeps its text, the missing target
        // was not created, and the FIFO is still a FIFO. A FIFO at the path itself has no outside
        // target to check.
        if (entry == Entry::LinkToFile) {
            EXPECT_EQ(contentOf(outside), QByteArray("keep me"));
        } else if (entry == Entry::DanglingLink) {
            EXPECT_EQ(fileEntryAt(outside), FileEntry::Missing);
        } else if (entry == Entry::LinkToFifo) {
            EXPECT_EQ(fileEntryAt(outside), FileEntry::Other);
        }
    }
}

TEST(AtomicFile, AFolderInThePlaceOfAFileIsKeptAndReported)
{
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("learning.json"));
    // The inner folder makes the obstacle non-empty, and its survival shows that nothing was
    // cleared to make room.
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("learning.json/inside")));
    const Result<void, FileError> written = writeFileAtomically(path, "x");
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().kind, FileError::Kind::NotRegularFile);
    EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("learning.json/inside"))).isDir());
    EXPECT_EQ(readWholeFile(path).error().kind, FileError::Kind::NotRegularFile);
    // A missing file has its own kind, so a caller can tell "nothing saved yet" from "something
    // else is there".
    EXPECT_EQ(readWholeFile(root.filePath(QStringLiteral("none"))).error().kind, FileError::Kind::Missing);
}

// Root ignores folder rights, so a read-only file system plays the read-only folder.
TEST(AtomicFile, AReadOnlyFolderIsAnErrorAndKeepsTheFile)
{
    test::SmallFileSystem disk;
    VARNEL_REQUIRE_SMALL_FILE_SYSTEM(disk);
    const QString path = disk.filePath(QStringLiteral("file.json"));
    ASSERT_TRUE(writeFileAtomically(path, "previous").ok());
    // The remount turns the mounted disk read-only in place, keeping its content, so the first
    // version has to be written before it.
    ASSERT_EQ(
        ::mount("tmpfs", QFile::encodeName(disk.path()).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
    const Result<void, FileError> written = writeFileAtomically(path, "new");
    ASSERT_FALSE(written.ok());
    EXPECT_FALSE(written.error().reason.isEmpty());
    // Reading needs no write access, so it still works on the read-only disk.
    EXPECT_EQ(*readWholeFile(path), QByteArray("previous"));
}

// A file over the reader's cap is refused without being read (a sparse 500 MB file here).
TEST(AtomicFile, AFileOverTheCapIsTooLarge)
{
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("huge.json"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(500) * 1024 * 1024));
    }
    const Result<QByteArray, FileError> read = readWholeFile(path, 1024 * 1024);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().kind, FileError::Kind::TooLarge);
    ASSERT_TRUE(writeFileAtomically(path, "12345").ok());
    // The cap is inclusive: 5 bytes pass a cap of 5 and fail a cap of 4.
    EXPECT_EQ(*readWholeFile(path, 5), QByteArray("12345"));
    EXPECT_EQ(readWholeFile(path, 4).error().kind, FileError::Kind::TooLarge);
}

TEST(AtomicFile, CreatedFoldersArePrivateAndExistingOnesKeepTheirRights)
{
    QTemporaryDir root;
    const QString mine = root.filePath(QStringLiteral("mine"));
    ASSERT_TRUE(QDir().mkdir(mine));
    // The mode given by mkdir depends on the umask, so it is set outright to make the later
    // comparison exact.
    ASSERT_EQ(::chmod(QFile::encodeName(mine).constData(), 0755), 0);
    // Only the two missing levels are created, and both must be private, not just the last one.
    ASSERT_TRUE(ensurePrivateDirectory(mine + QStringLiteral("/Varnel/VarnelLearning")).ok());
    const auto modeOf = [](const QString &path) {
        struct stat status;
        ::stat(QFile::encodeName(path).constData(), &status);
        // The mask drops the file type bits, leaving the rights alone.
        return status.st_mode & 0777;
    };
    EXPECT_EQ(modeOf(mine), 0755u);
    EXPECT_EQ(modeOf(mine + QStringLiteral("/Varnel")), 0700u);
    EXPECT_EQ(modeOf(mine + QStringLiteral("/Varnel/VarnelLearning")), 0700u);
    ASSERT_TRUE(writeFileAtomically(mine + QStringLiteral("/Varnel/a.json"), "x").ok());
    EXPECT_EQ(modeOf(mine + QStringLiteral("/Varnel/a.json")), 0600u);
}

// Only our own temporary names, only regular files, only in the folder given.
TEST(AtomicFile, SweepRemovesOnlyOurTemporaryFiles)
{
    QTemporaryDir root;
    // A temporary name is a dot, the file's name, ".varnel-tmp-" and six letters or digits at the
    // very end.
    const QStringList ours
        = {QStringLiteral(".learning.json.varnel-tmp-a1B2c3"), QStringLiteral(".x.varnel-tmp-ZZZZZZ")};
    // The near misses each break one part of that pattern: four characters instead of six, no
    // leading dot, or an extension after the six.
    const QStringList theirs = {QStringLiteral("learning.json"), QStringLiteral("learning.json.a1B2c3"),
        QStringLiteral(".learning.json.varnel-tmp-a1B2"), QStringLiteral("notes.varnel-tmp-a1B2c3"),
        QStringLiteral(".y.varnel-tmp-a1B2c3.json")};
    for (const QString &name : ours + theirs)
        ASSERT_TRUE(writeFileAtomically(root.filePath(name), "x").ok());
    // A matching name is not enough: this one is a folder, so the sweep must leave it.
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral(".dir.varnel-tmp-abcdef")));
    ASSERT_TRUE(writeFileAtomically(root.filePath(QStringLiteral("sub/.z.varnel-tmp-abcdef")), "x").ok());
    // The result is the number of files removed, here the two in ours.
    EXPECT_EQ(sweepTemporaryFiles(root.path()), 2);
    QStringList expected = theirs + QStringList {QStringLiteral(".dir.varnel-tmp-abcdef"), QStringLiteral("sub")};
    // Both lists are sorted the same way, so only the names matter and not the order the folder
    // listing gives.
    expected.sort();
    QStringList left = entriesOf(root.path());
    left.sort();
    EXPECT_EQ(left, expected);
    EXPECT_TRUE(QFileInfo::exists(root.filePath(QStringLiteral("sub/.z.varnel-tmp-abcdef"))));
}

// A copy of a file larger than any buffer lands whole, replacing what was there; a copy that
// runs out of space leaves the previous file and no partial or temporary file beside it.
TEST(AtomicFile, ACopyLandsWholeOrLeavesTheTargetAsItWas)
{
    QTemporaryDir outside;
    // The odd 17 bytes keep the size off a round block boundary, so the copy must also handle a
    // short last piece.
    QByteArray large(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    // The pattern repeats every 251 bytes, which no power-of-two block size is a multiple of, so a
    // lost or swapped block changes the content.
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char(i * 31 % 251);
    const QString source = outside.filePath(QStringLiteral("lecture.mp4"));
    ASSERT_TRUE(writeFileAtomically(source, large).ok());
    const QString copied = outside.filePath(QStringLiteral("copies/lecture.mp4"));
    // The copy doesn't create its target folder, so it has to be there first.
    ASSERT_TRUE(QDir().mkpath(outside.filePath(QStringLiteral("copies"))));
    ASSERT_TRUE(writeFileAtomically(copied, "older").ok());
    ASSERT_TRUE(copyFileAtomically(source, copied).ok());
    EXPECT_EQ(contentOf(copied), large);
    EXPECT_EQ(entriesOf(outside.filePath(QStringLiteral("copies"))), QStringList {QStringLiteral("lecture.mp4")});

    test::SmallFileSystem disk;
    VARNEL_REQUIRE_SMALL_FILE_SYSTEM(disk);
    const QString target = disk.filePath(QStringLiteral("lecture.mp4"));
    ASSERT_TRUE(writeFileAtomically(target, "previous").ok());
    // The source lies on another file system and is larger than this disk has room for, so the
    // copy starts and then runs out of space.
    const Result<void, FileError> full = copyFileAtomically(source, target);
    ASSERT_FALSE(full.ok());
    // The error names the target, the side that failed, and not the source.
    EXPECT_EQ(full.error().path, target);
    EXPECT_FALSE(full.error().reason.isEmpty());
    EXPECT_EQ(contentOf(target), QByteArray("previous"));
    EXPECT_EQ(entriesOf(disk.path()), QStringList {QStringLiteral("lecture.mp4")});

    // With no earlier file to keep, a failed copy must leave the name unused rather than hold a
    // partial file.
    const QString fresh = disk.filePath(QStringLiteral("fresh.mp4"));
    ASSERT_FALSE(copyFileAtomically(source, fresh).ok());
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_EQ(entriesOf(disk.path()), QStringList {QStringLiteral("lecture.mp4")});
}

// Only a regular source is copied, never into a folder that is not there nor over a folder.
TEST(AtomicFile, ACopyNeedsARegularSourceAndAnExistingFolder)
{
    QTemporaryDir root;
    const QString source = root.filePath(QStringLiteral("note.pdf"));
    ASSERT_TRUE(writeFileAtomically(source, "%PDF-1.4 note").ok());
    EXPECT_EQ(copyFileAtomically(root.filePath(QStringLiteral("gone.pdf")), root.filePath(QStringLiteral("x.pdf")))
                  .error()
                  .kind,
        FileError::Kind::Missing);
    const QString link = root.filePath(QStringLiteral("link.pdf"));
    ASSERT_TRUE(QFile::link(source, link));
    // The source is judged by its own entry as well, so a link is refused although it points to a
    // regular file.
    EXPECT_EQ(
        copyFileAtomically(link, root.filePath(QStringLiteral("y.pdf"))).error().kind, FileError::Kind::NotRegularFile);
    // Unlike writeFileAtomically, a copy doesn't create missing folders, and the next check makes
    // sure none was left behind.
    EXPECT_FALSE(copyFileAtomically(source, root.filePath(QStringLiteral("missing/z.pdf"))).ok());
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("missing"))));
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("folder.pdf")));
    EXPECT_EQ(copyFileAtomically(source, root.filePath(QStringLiteral("folder.pdf"))).error().kind,
        FileError::Kind::NotRegularFile);
    EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("folder.pdf"))).isDir());
    QStringList left = entriesOf(root.path());
    left.sort();
    // The full list shows that none of the refused copies left a file or a temporary one.
    EXPECT_EQ(
        left, (QStringList {QStringLiteral("folder.pdf"), QStringLiteral("link.pdf"), QStringLiteral("note.pdf")}));
}
