#include "core/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace core;

TEST(AtomicFile, WritesPrivateFilesInPrivateFolders)
{
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("a/b/data.json"));
    ASSERT_TRUE(writeFileAtomically(path, "{\"x\":1}").ok());
    EXPECT_EQ(*readWholeFile(path), QByteArray("{\"x\":1}"));
    const QFile::Permissions filePermissions = QFileInfo(path).permissions();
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
    const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const Result<void, FileError> result = writeFileAtomically(path, QByteArray(1 << 20, 'x'));
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(*readWholeFile(path), QByteArray("new content"));
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files), QStringList{QStringLiteral("data.json")});
}

TEST(AtomicFile, AFolderInTheWayIsAnError)
{
    QTemporaryDir root;
    QDir(root.path()).mkdir(QStringLiteral("data.json"));
    EXPECT_FALSE(writeFileAtomically(root.filePath(QStringLiteral("data.json")), "x").ok());
    EXPECT_FALSE(readWholeFile(root.filePath(QStringLiteral("missing"))).ok());
    ASSERT_TRUE(QFile(root.filePath(QStringLiteral("blocker"))).open(QIODevice::WriteOnly));
    EXPECT_FALSE(writeFileAtomically(root.filePath(QStringLiteral("blocker/data.json")), "x").ok());
}
