// The settings file in hostile file-system states, and its rights. Each row: opening does not
// hang, a link, FIFO or folder in the file's place is moved aside (a link's target untouched), a
// full disk keeps the previous file.

#include "core/AtomicFile.h"
#include "support/SmallFileSystem.h"
#include "ui/AppSettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ui;

namespace {

// Link, Fifo and FolderInPlace put something other than a regular file at the settings path before
// it is opened. FullDisk starts from a good file and takes away the room needed to replace it.
enum class State { Link, Fifo, FolderInPlace, FullDisk };

unsigned modeOf(const QString &path)
{
    struct stat status;
    // The mask drops the file type bits, so a regular file with st_mode 0100600 gives 0600. A path
    // that cannot be read gives 0, which matches none of the rights expected below.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? unsigned(status.st_mode & 0777) : 0u;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SettingsFilesTest : public ::testing::Test
{
protected:
    // The folder a test pointed the settings at is a local of that test and is already deleted
    // here, so the settings move to a path that still exists.
    void TearDown() override { settings.useFile(parking.filePath(QStringLiteral("parked.conf"))); }
    // Declared before the settings, whose initializer needs its path; it is also destroyed after
    // them.
    QTemporaryDir parking;
    AppSettings settings {parking.filePath(QStringLiteral("first.conf"))};
};

} // namespace

TEST_F(SettingsFilesTest, TheFileIsPrivateAndSoAreTheFoldersMadeForIt)
{
    QTemporaryDir root;
    // Neither config nor config/Varnel exists yet, so both have to be created on the way to the
    // file.
    const QString path = root.filePath(QStringLiteral("config/Varnel/Varnel.conf"));
    settings.useFile(path);
    settings.setValue(QStringLiteral("varnelHasSeenWelcome"), true);
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(root.filePath(QStringLiteral("config/Varnel"))), 0700u);
    EXPECT_EQ(modeOf(root.filePath(QStringLiteral("config"))), 0700u);
}

TEST_F(SettingsFilesTest, NonRegularEntriesAreMovedAsideAndAFullDiskKeepsTheFile)
{
    for (const State state : {State::Link, State::Fifo, State::FolderInPlace, State::FullDisk}) {
        SCOPED_TRACE(int(state));
        QTemporaryDir root;
        std::optional<test::SmallFileSystem> disk;
        QString folder = root.path();
        if (state == State::FullDisk) {
            disk.emplace();
            VARNEL_REQUIRE_SMALL_FILE_SYSTEM(*disk);
            folder = disk->path();
        }
        const QString path = QDir(folder).filePath(QStringLiteral("Varnel.conf"));
        const QString outside = root.filePath(QStringLiteral("bashrc"));
        switch (state) {
        case State::Link:
            ASSERT_TRUE(core::writeFileAtomically(outside, "alias ls='ls -F'\n").ok());
            ASSERT_TRUE(QFile::link(outside, path));
            break;
        case State::Fifo:
            // A blocking open of a FIFO for reading waits for a writer, and there is none here, so
            // useFile must return without such a wait.
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            break;
        case State::FolderInPlace:
            ASSERT_TRUE(QDir().mkpath(path));
            break;
        case State::FullDisk:
            // The order matters: the first setting is saved while there is room, and only then is
            // the disk filled. Filled first, there would be no earlier file to keep.
            settings.useFile(path);
            settings.setValue(QStringLiteral("varnelAppearance"), QStringLiteral("dark"));
            disk->fill();
            break;
        }
        QElapsedTimer clock;
        clock.start();
        settings.useFile(path);
        EXPECT_LT(clock.elapsed(), 5000);
        settings.setValue(QStringLiteral("varnelHasSeenWelcome"), true);
        settings.setValue(QStringLiteral("longText"), QString(100'000, QLatin1Char('x')));
        if (state == State::FullDisk) {
            EXPECT_TRUE(contentOf(path).contains("varnelAppearance=dark"));
            continue;
        }
        EXPECT_EQ(core::fileEntryAt(path), core::FileEntry::RegularFile);
        // QDir::System is needed because a FIFO is not listed among ordinary files.
        const QStringList aside
            = QDir(folder).entryList({QStringLiteral("Varnel.conf.corrupt-*")}, QDir::AllEntries | QDir::System);
        EXPECT_EQ(aside.size(), 1);
        if (state == State::Link) {
            EXPECT_EQ(contentOf(outside), QByteArray("alias ls='ls -F'\n"));
        }
    }
}
