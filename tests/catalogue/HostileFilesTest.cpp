// The catalogue's cache files in hostile file-system states. Each row says what a load gives, what
// a save does, and that nothing is lost: a full disk or read-only folder keeps the previous cache;
// a link, FIFO or huge file reads as no cache without being followed, waited on or read whole, and
// the next save replaces it (a link's target untouched); a folder in the way is an error.

#include "catalogue/FeaturedCache.h"
#include "catalogue/LernitCacheDiskStore.h"
#include "core/AtomicFile.h"
#include "support/SmallFileSystem.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

using namespace catalogue;

namespace {

enum class State { FullDisk, Link, Fifo, FolderInPlace, ReadOnlyFolder, HugeCache };

const QDateTime fetchedAt(QDate(2025, 3, 1), QTime(8, 0), QTimeZone::utc());

Lernit lernit(qint64 id)
{
    Lernit::Fields f;
    f.id = id;
    f.title = QStringLiteral("Lernit %1").arg(id);
    return Lernit(std::move(f));
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Puts `state` in the place of `path` (whose folder is `folder`); `outside` is a file of the
// learner's that a link points to.
void apply(State state, const QString &path, const QString &outside, test::SmallFileSystem *disk)
{
    switch (state) {
    case State::FullDisk:
        disk->fill();
        break;
    case State::Link:
        ASSERT_TRUE(core::writeFileAtomically(outside, "# the learner's shell settings\n").ok());
        ASSERT_TRUE(QFile::link(outside, path));
        break;
    case State::Fifo:
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
    case State::FolderInPlace:
        ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside")));
        break;
    case State::ReadOnlyFolder:
        ASSERT_EQ(
            ::mount("tmpfs", QFile::encodeName(disk->path()).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
        break;
    case State::HugeCache: {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(500) * 1024 * 1024)); // sparse: costs no disk
        break;
    }
    }
}

bool keepsThePrevious(State state)
{
    return state == State::FullDisk || state == State::ReadOnlyFolder;
}

} // namespace

TEST(HostileFiles, TheCatalogueCacheInEveryState)
{
    for (const State state :
        {State::FullDisk, State::Link, State::Fifo, State::FolderInPlace, State::ReadOnlyFolder, State::HugeCache}) {
        SCOPED_TRACE(int(state));
        std::optional<test::SmallFileSystem> disk;
        QTemporaryDir temporary;
        QString folder = temporary.path();
        if (keepsThePrevious(state)) {
            disk.emplace();
            VARNEL_REQUIRE_SMALL_FILE_SYSTEM(*disk);
            folder = disk->path();
        }
        const QString path = QDir(folder).filePath(QStringLiteral("varnel-lernits.json"));
        const QString outside = temporary.filePath(QStringLiteral("bashrc"));
        LernitCacheDiskStore store(path);
        if (keepsThePrevious(state)) {
            ASSERT_TRUE(store.saveCatalog({lernit(1)}, 1, CatalogCompleteness::Complete, fetchedAt).ok());
        }
        apply(state, path, outside, disk ? &*disk : nullptr);

        QElapsedTimer clock;
        clock.start();
        const std::optional<CatalogCachePayload> loaded = store.load();
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_EQ(loaded.has_value(), keepsThePrevious(state));

        const auto saved = store.saveCatalog({lernit(2), lernit(3)}, 2, CatalogCompleteness::Complete, fetchedAt);
        const bool saveFails = keepsThePrevious(state) || state == State::FolderInPlace;
        EXPECT_EQ(saved.ok(), !saveFails);
        if (keepsThePrevious(state)) {
            const std::optional<CatalogCachePayload> kept = store.load();
            ASSERT_TRUE(kept.has_value());
            ASSERT_EQ(kept->lernits.size(), 1);
            EXPECT_EQ(kept->lernits.first().id(), 1);
        } else if (state == State::FolderInPlace) {
            EXPECT_TRUE(QFileInfo(path + QStringLiteral("/inside")).isDir());
        } else {
            EXPECT_EQ(core::fileEntryAt(path), core::FileEntry::RegularFile);
            ASSERT_TRUE(store.load().has_value());
            EXPECT_EQ(store.load()->lernits.size(), 2);
        }
        if (state == State::Link) {
            EXPECT_EQ(contentOf(outside), QByteArray("# the learner's shell settings\n"));
        }
        if (state != State::FolderInPlace && !keepsThePrevious(state)) {
            EXPECT_TRUE(store.remove().ok());
        }
    }
}

TEST(HostileFiles, TheFeaturedCacheIsNeverFollowedOrWaitedOn)
{
    for (const State state : {State::Link, State::Fifo, State::HugeCache}) {
        SCOPED_TRACE(int(state));
        QTemporaryDir folder;
        const FeaturedCache cache(FeaturedCache::defaultFreshnessInterval, folder.path());
        const QString outside = folder.filePath(QStringLiteral("bashrc"));
        apply(state, cache.filePath(), outside, nullptr);
        EXPECT_FALSE(cache.load().has_value());
        cache.save(FeaturedCachePayload {fetchedAt, {lernit(7)}, {}});
        ASSERT_TRUE(cache.load().has_value());
        EXPECT_EQ(cache.load()->lernits.first().id(), 7);
        if (state == State::Link) {
            EXPECT_EQ(contentOf(outside), QByteArray("# the learner's shell settings\n"));
        }
        EXPECT_TRUE(cache.clear().ok());
        EXPECT_EQ(core::fileEntryAt(cache.filePath()), core::FileEntry::Missing);
    }
}

// A link left in the cache's place is deleted itself on a clear; its target stays.
TEST(HostileFiles, ClearingRemovesALinkNotItsTarget)
{
    QTemporaryDir folder;
    LernitCacheDiskStore store(folder.filePath(QStringLiteral("varnel-lernits.json")));
    const QString outside = folder.filePath(QStringLiteral("elsewhere.json"));
    ASSERT_TRUE(core::writeFileAtomically(outside, "{}").ok());
    ASSERT_TRUE(QFile::link(QStringLiteral("/nonexistent/dangling"), store.filePath()));
    EXPECT_TRUE(store.remove().ok());
    EXPECT_EQ(core::fileEntryAt(store.filePath()), core::FileEntry::Missing);
    ASSERT_TRUE(QFile::link(outside, store.filePath()));
    EXPECT_TRUE(store.remove().ok());
    EXPECT_EQ(contentOf(outside), QByteArray("{}"));
}
