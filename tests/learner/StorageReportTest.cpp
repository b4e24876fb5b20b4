// The storage figures over real folders in a temporary directory: sparse, hidden and linked
// files, a link loop, a file in place of a folder, names that are not UTF-8, many files, a stale
// walk ending late; the app information readings; the byte texts; the AI roots without a
// writable folder.

#include "ai/foundation/AIFileStore.h"
#include "learner/AppInformation.h"
#include "learner/ByteCountText.h"
#include "learner/LocalStorageReport.h"
#include "learner/StorageReportMeasurer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using learner::LocalStorageReport;
using learner::StorageLocations;

// Missing parent folders are made first, because QFile creates the file but not the folders above
// it. The content is real bytes, not a hole, so the file takes up blocks on disk. The file closes
// when the helper returns, so its data is flushed before a test measures it. A failed ASSERT
// leaves only this helper, not the calling test.
void writeFile(const QString &path, qint64 bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(QByteArray(bytes, 'x'));
}

// Gives the expected figure for one file straight from the file system. st_blocks is in units of
// 512 bytes whatever the block size of the volume, so 8 blocks give 4096. lstat describes a link
// itself and not its target. If the call fails, the test is marked failed and the zeroed struct
// gives 0.
qint64 allocated(const QString &path)
{
    struct stat info
    {
    };
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
    return qint64(info.st_blocks) * 512;
}

// Each test gets its own temporary folder, deleted with the fixture. None of the paths built here
// exist until a test writes to them, so a test starts from an empty installation.
class StorageReportTest : public ::testing::Test
{
protected:
    QString path(const QString &relative) const { return folder.path() + QLatin1Char('/') + relative; }

    // The values are set by position, so their order must match the fields of StorageLocations.
    // Two pairs are nested: the downloads folder lies inside the offline folder, and the AI cache
    // root lies inside the caches folder. The measuring must therefore keep the inner bytes from
    // being counted twice.
    StorageLocations locations() const
    {
        return {path("data/VarnelLearning"), path("data/VarnelOffline"), path("data/VarnelOffline/Components"),
            path("caches"), path("data/VarnelAI"), path("caches/VarnelAI")};
    }

    QTemporaryDir folder;
};

TEST_F(StorageReportTest, AFreshInstallMeasuresZeroEverywhere)
{
    // None of the six folders exists yet, so a missing folder has to count as zero and not as an
    // error.
    EXPECT_EQ(LocalStorageReport::measure(locations()), LocalStorageReport {});
    // A null path must count nothing, although QDir would take it for the current directory.
    EXPECT_EQ(LocalStorageReport::bytesOnDisk(QString()), 0);
}

TEST_F(StorageReportTest, EachFigureCountsItsOwnFolderWithTheSpaceTakenOnDisk)
{
    writeFile(path("data/VarnelLearning/learning.json"), 5000);
    writeFile(path("data/VarnelLearning/drawings/7.drawing"), 100);
    writeFile(path("data/VarnelOffline/library.json"), 300);
    // This file and library.json sit in the offline folder but outside Components, so they belong
    // to the saved details and not to the downloads.
    writeFile(path("data/VarnelOffline/7-cover"), 9000);
    writeFile(path("data/VarnelOffline/Components/Files/a.pdf"), 20000);
    writeFile(path("caches/varnel-lernits.json"), 7000);
    writeFile(path("caches/varnel-featured.json"), 10);
    // Other files in the shared caches folder stay out of the cache figure, which covers the two
    // varnel files and the AI cache root.
    writeFile(path("caches/unrelated.json"), 50000);
    writeFile(path("caches/VarnelAI/extract.json"), 4000);
    writeFile(path("data/VarnelAI/local/connections.json"), 800);

    const LocalStorageReport report = LocalStorageReport::measure(locations());
    EXPECT_EQ(report.learningBytes,
        allocated(path("data/VarnelLearning/learning.json"))
            + allocated(path("data/VarnelLearning/drawings/7.drawing")));
    EXPECT_EQ(report.downloadBytes, allocated(path("data/VarnelOffline/Components/Files/a.pdf")));
    EXPECT_EQ(report.savedDetailBytes,
        allocated(path("data/VarnelOffline/library.json")) + allocated(path("data/VarnelOffline/7-cover")));
    EXPECT_EQ(report.cacheBytes,
        allocated(path("caches/varnel-lernits.json")) + allocated(path("caches/varnel-featured.json"))
            + allocated(path("caches/VarnelAI/extract.json")));
    EXPECT_EQ(report.aiBytes, allocated(path("data/VarnelAI/local/connections.json")));
    EXPECT_EQ(report.total(),
        report.learningBytes + report.downloadBytes + report.savedDetailBytes + report.cacheBytes + report.aiBytes);
    // The equalities above would also hold if each side were 0. This bound needs at least 5000
    // bytes, the length of learning.json alone. With 4096-byte blocks the two files take 8192 +
    // 4096 = 12288.
    EXPECT_GT(report.learningBytes, 5000 - 1);
}

TEST_F(StorageReportTest, ASparseFileCountsItsAllocatedSizeNotItsLength)
{
    const QString sparse = path("data/VarnelLearning/sparse.bin");
    QDir().mkpath(QFileInfo(sparse).absolutePath());
    const int fd = ::open(QFile::encodeName(sparse).constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 512LL * 1024 * 1024), 0); // half a gigabyte of hole
    // Four real bytes at the start force some allocation, so the right answer is small but not
    // just the zero of an empty file.
    ASSERT_EQ(::pwrite(fd, "data", 4, 0), 4);
    ::close(fd);
    const qint64 measured = LocalStorageReport::bytesOnDisk(path("data/VarnelLearning"));
    EXPECT_EQ(measured, allocated(sparse));
    // The length is 536870912 bytes while the allocation is normally a single block, so a limit of
    // 1 MiB clearly tells a count of blocks from a count of lengths.
    EXPECT_LT(measured, 1024 * 1024);
}

TEST_F(StorageReportTest, HiddenEntriesLinksAndSpecialFilesCountNothing)
{
    writeFile(path("data/VarnelLearning/.hidden"), 4000);
    // The file inside has an ordinary name, so it is left out only if the walk skips the whole
    // hidden folder.
    writeFile(path("data/VarnelLearning/.secret/inside.json"), 4000);
    writeFile(path("outside/big.bin"), 200000);
    // One link leads to a file and the next to its folder. Following either would add the 200000
    // bytes kept outside the measured folder.
    ASSERT_TRUE(QFile::link(path("outside/big.bin"), path("data/VarnelLearning/link-to-big")));
    ASSERT_TRUE(QFile::link(path("outside"), path("data/VarnelLearning/link-to-folder")));
    // A loop of links: neither followed nor counted, so the walk ends.
    QDir().mkpath(path("data/VarnelLearning/loop"));
    // The link points to the folder that holds it, so a walk that followed it would go through
    // again/again/again without coming to new files.
    ASSERT_TRUE(QFile::link(path("data/VarnelLearning/loop"), path("data/VarnelLearning/loop/again")));
    // A pipe has no content to count, and opening one for reading can block until a writer
    // appears, so the walk must judge it by its type.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("data/VarnelLearning/pipe")).constData(), 0600), 0);
    EXPECT_EQ(LocalStorageReport::bytesOnDisk(path("data/VarnelLearning")), 0);
    // A measured root that is itself a link is not followed either.
    ASSERT_TRUE(QFile::link(path("outside"), path("data/VarnelAI")));
    EXPECT_EQ(LocalStorageReport::measure(locations()).aiBytes, 0);
}

TEST_F(StorageReportTest, AFileInPlaceOfAFolderAndUndecodableNamesStillCount)
{
    // The AI cache root as a plain file still counts in the cache figure.
    writeFile(path("caches/VarnelAI"), 3000);
    // A name that is not UTF-8.
    QDir().mkpath(path("data/VarnelLearning"));
    // The bytes ff and fe never occur in valid UTF-8. The path is put together as raw bytes
    // because a trip through QString would replace them and name a different file.
    const QByteArray odd = QFile::encodeName(path("data/VarnelLearning/")) + QByteArray("bad\xff\xfe name");
    const int fd = ::open(odd.constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "0123456789", 10), 10);
    ::close(fd);
    const LocalStorageReport report = LocalStorageReport::measure(locations());
    EXPECT_EQ(report.cacheBytes, allocated(path("caches/VarnelAI")));
    struct stat info
    {
    };
    // allocated() takes a QString, which cannot carry this name, so the same sum is done here on
    // the raw path.
    ASSERT_EQ(::lstat(odd.constData(), &info), 0);
    EXPECT_EQ(report.learningBytes, qint64(info.st_blocks) * 512);
}

TEST_F(StorageReportTest, SavedDetailsAreNeverNegativeAndTwoEqualRootsCountOnce)
{
    // Downloads measured larger than the offline folder (here: kept elsewhere).
    StorageLocations moved = locations();
    // The downloads no longer lie inside the offline folder, so taking their size away from that
    // folder's size can go below zero.
    moved.downloadsFolder = path("elsewhere");
    writeFile(path("elsewhere/file.bin"), 40000);
    writeFile(path("data/VarnelOffline/library.json"), 10);
    const LocalStorageReport report = LocalStorageReport::measure(moved);
    EXPECT_GT(report.downloadBytes, 0);
    // With 4096-byte blocks this is 4096 - 40960 = -36864, which is raised to 0.
    EXPECT_EQ(report.savedDetailBytes,
        std::max<qint64>(0, allocated(path("data/VarnelOffline/library.json")) - report.downloadBytes));
    EXPECT_GE(report.savedDetailBytes, 0);

    StorageLocations same = locations();
    // Both AI roots now name one folder. Its bytes must go to the AI figure alone, or the total
    // would hold them twice.
    same.aiCachesRoot = same.aiSupportRoot;
    writeFile(path("data/VarnelAI/local/conversation.json"), 6000);
    const LocalStorageReport once = LocalStorageReport::measure(same);
    EXPECT_EQ(once.cacheBytes, 0);
    EXPECT_EQ(once.aiBytes, allocated(path("data/VarnelAI/local/conversation.json")));
}

TEST_F(StorageReportTest, AFileVanishingMidWalkIsPassedOverAndManyFilesAllCount)
{
    // The number is large so that the walk lasts long enough to overlap with the deletions below.
    constexpr int count = 100000;
    const QString root = path("data/VarnelOffline/Components/Files");
    QDir().mkpath(root);
    qint64 expected = 0;
    for (int i = 0; i < count; ++i) {
        const QString name = root + QStringLiteral("/f%1/%2").arg(i % 100).arg(i);
        // The folder number is i % 100, so the first 100 rounds make each folder before later
        // rounds put more files in it. Each folder ends up with 1000 files.
        if (i < 100)
            QDir().mkpath(QFileInfo(name).absolutePath());
        const int fd = ::open(QFile::encodeName(name).constData(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "x", 1), 1);
        ::close(fd);
    }
    // Each file holds one byte and so takes the same space. One file's allocation times the count
    // gives the full figure without 100000 further lstat calls.
    expected = allocated(root + QStringLiteral("/f0/0")) * count;
    // Delete files while another thread walks: the figure is sane (never above, never negative).
    std::atomic<bool> stop = false;
    // Only files with an even number are deleted, so at least 50000 remain whatever the timing.
    // The flag ends the loop early once the walk is done.
    std::thread remover([&] {
        for (int i = 0; i < count && !stop; i += 2)
            ::unlink(QFile::encodeName(root + QStringLiteral("/f%1/%2").arg(i % 100).arg(i)).constData());
    });
    const qint64 during = LocalStorageReport::bytesOnDisk(root);
    stop = true;
    remover.join();
    EXPECT_GE(during, 0);
    // A file may be gone before the walk reaches it, or between being listed and being measured.
    // Either way it adds nothing, so the figure can only fall short of the full one.
    EXPECT_LE(during, expected);
    const qint64 after = LocalStorageReport::bytesOnDisk(root);
    // Nothing is created after the first walk began, so a second walk can find only the same files
    // or fewer.
    EXPECT_LE(after, during);
    EXPECT_GT(after, 0);
}

TEST_F(StorageReportTest, TheTotalMatchesDuOnTheSameTree)
{
    const QString du = QStandardPaths::findExecutable(QStringLiteral("du"));
    if (du.isEmpty()) {
        // On the build server a missing tool fails the test, so the comparison cannot drop out
        // unnoticed. Elsewhere the test is skipped.
        if (qEnvironmentVariable("CI") == QStringLiteral("true"))
            FAIL() << "du is missing: install coreutils";
        GTEST_SKIP() << "du is not installed";
    }
    // The sizes run from 100 to 11163 bytes over seven folders, so files of one block and of
    // several are both compared.
    for (int i = 0; i < 300; ++i)
        writeFile(path("tree/d%1/file%2").arg(i % 7).arg(i), 100 + i * 37);
    QProcess process;
    // -s asks for one total for the whole tree and -B1 gives it in bytes of allocated space, the
    // same measure as bytesOnDisk().
    process.start(du, {QStringLiteral("-s"), QStringLiteral("-B1"), path("tree")});
    ASSERT_TRUE(process.waitForFinished(30000));
    // The output is the number, a tab and the path, so the part before the first tab is the total.
    const qint64 duTotal
        = QString::fromUtf8(process.readAllStandardOutput()).section(QLatin1Char('\t'), 0, 0).toLongLong();
    // du counts the folders' own blocks too; take them out to compare the files.
    qint64 folders = allocated(path("tree"));
    for (int i = 0; i < 7; ++i)
        folders += allocated(path("tree/d%1").arg(i));
    EXPECT_EQ(LocalStorageReport::bytesOnDisk(path("tree")), duTotal - folders);
}

// Takes the place of the real measuring. The counter is shared by all calls in the process, so
// just the first one sleeps, and it is atomic because two calls may overlap on different threads.
// The figure is the length of the folder name, so "abc" gives 3.
LocalStorageReport slowFirstMeasure(const StorageLocations &locations)
{
    static std::atomic<int> calls = 0;
    if (calls++ == 0)
        QThread::msleep(600); // the first walk ends after the second
    LocalStorageReport report;
    report.learningBytes = locations.learningFolder.size();
    return report;
}

TEST(StorageReportMeasurerTest, AStaleWalkNeverOverwritesANewerOne)
{
    StorageLocations locations;
    locations.learningFolder = QStringLiteral("abc");
    learner::StorageReportMeasurer measurer(locations, &slowFirstMeasure);
    EXPECT_EQ(measurer.report(), LocalStorageReport {});
    measurer.remeasure(); // slow
    // The pause lets the first walk take its turn at the counter, so that it is the one that
    // sleeps.
    QThread::msleep(50);
    measurer.remeasure(); // fast
    // qWaitFor keeps the event loop running while it waits, so results sent back to this thread
    // can arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !measurer.isMeasuring(); }, 10000));
    // Both walks give the same figure of 3, so only the count shows that the late result of the
    // first was dropped.
    EXPECT_EQ(measurer.publishedCount(), 1);
    EXPECT_EQ(measurer.report().learningBytes, 3);
}

TEST(AppInformationTest, OnlyHttpsLinksAreRead)
{
    struct Case
    {
        QVariant value;
        std::optional<QString> url;
    };
    // Space around the text is trimmed and the scheme is matched without regard to case. Other
    // schemes, a bare host, blank text and a value that is not a string all give no link.
    const QList<Case> cases {
        {QStringLiteral("https://varnel.example/support"), QStringLiteral("https://varnel.example/support")},
        {QStringLiteral("  https://varnel.example/help\n"), QStringLiteral("https://varnel.example/help")},
        {QStringLiteral("HTTPS://varnel.example/x"), QStringLiteral("https://varnel.example/x")},
        {QStringLiteral("http://varnel.example/support"), std::nullopt},
        {QStringLiteral("mailto:help@varnel.example"), std::nullopt},
        {QStringLiteral("varnel.example/support"), std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
        {QVariant(42), std::nullopt},
        {QVariant(), std::nullopt},
    };
    for (const Case &item : cases) {
        QVariantMap dictionary;
        // The last case has an invalid value, so its key is left out and the lookup of a missing
        // key is tested too.
        if (item.value.isValid())
            dictionary.insert(learner::AppInformation::supportURLKey, item.value);
        const std::optional<QUrl> url
            = learner::AppInformation::httpsEntry(dictionary, learner::AppInformation::supportURLKey);
        EXPECT_EQ(url ? std::optional<QString>(url->toString()) : std::nullopt, item.url)
            << item.value.toString().toStdString();
    }
}

TEST(AppInformationTest, TheVersionLineShowsADashForAMissingPart)
{
    using namespace learner::AppInformation;
    EXPECT_EQ(appVersionText(
                  QVariantMap {{shortVersionKey, QStringLiteral("2.4")}, {buildVersionKey, QStringLiteral("118")}}),
        QStringLiteral("2.4 (118)"));
    EXPECT_EQ(appVersionText(QVariantMap {{shortVersionKey, QStringLiteral("2.4")}}), QStringLiteral("2.4 (\u2014)"));
    // A QVariant holding 3 could be turned into "3", but a version that is not text counts as
    // missing.
    EXPECT_EQ(appVersionText(QVariantMap {{shortVersionKey, 3}}), QStringLiteral("\u2014 (\u2014)"));
    EXPECT_EQ(appVersionText(std::nullopt), QStringLiteral("\u2014 (\u2014)"));
    // This build's entries: https links on the platform host and a version.
    EXPECT_TRUE(httpsEntry(supportURLKey).has_value());
    EXPECT_TRUE(httpsEntry(privacyPolicyURLKey).has_value());
    // This checks only the version part. A missing build number would show its dash later in the
    // line.
    EXPECT_FALSE(appVersionText().startsWith(QStringLiteral("\u2014")));
}

TEST(ByteCountTextTest, DecimalUnitsAndZeroAsADigit)
{
    // Units go up in steps of 1000. KB are whole, MB show up to one decimal and GB up to two,
    // without trailing zeros. Rounding can move a value into the next unit: 999999 would be 1000
    // KB and so reads 1 MB.
    const QList<std::pair<qint64, QString>> cases {
        {0, QStringLiteral("0 bytes")},
        {1, QStringLiteral("1 byte")},
        {999, QStringLiteral("999 bytes")},
        {1000, QStringLiteral("1 KB")},
        {1499, QStringLiteral("1 KB")},
        {12345, QStringLiteral("12 KB")},
        {999999, QStringLiteral("1 MB")},
        {1500000, QStringLiteral("1.5 MB")},
        {2000000, QStringLiteral("2 MB")},
        {1234567890, QStringLiteral("1.23 GB")},
        {5000000000000, QStringLiteral("5 TB")},
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(learner::byteCountText(bytes), text) << bytes;
}

TEST(AIRootsTest, WithoutWritableFoldersDataAndCachesGetDistinctRoots)
{
    // The second argument is the writable folder, and an empty one makes the function fall back to
    // a root of its own.
    const QString data = ai::AIFileStore::rootDirectory(QStandardPaths::AppDataLocation, QString());
    const QString caches = ai::AIFileStore::rootDirectory(QStandardPaths::CacheLocation, QString());
    EXPECT_NE(data, caches);
    // Neither root may lie inside the other, or measuring one would count the other's files too.
    // The added slash keeps a sibling whose name merely starts the same from looking like a child.
    EXPECT_FALSE(data.startsWith(caches + QLatin1Char('/')));
    EXPECT_FALSE(caches.startsWith(data + QLatin1Char('/')));
    EXPECT_EQ(ai::AIFileStore::rootDirectory(QStandardPaths::CacheLocation, QStringLiteral("/c")),
        QStringLiteral("/c/VarnelAI"));
}

} // namespace
