// The storage screen's figures and the Learning screen's lists at size:
//  - LocalStorageReport::bytesOnDisk over 20,000 files (with hidden files and a link that must
//    not count) against `du -s -B1` over the same tree, both totals and both times side by side
//    (du also counts the folders' own blocks and the hidden files; both are shown);
//  - the Learning screen's derivation (counts, Continue studying, Recently viewed) over 10,000
//    learning records and 10,000 resume positions, against a 16 ms frame.

#include "catalogue/CatalogStore.h"
#include "catalogue/LernitAPIClient.h"
#include "core/AtomicFile.h"
#include "core/JsonWrite.h"
#include "learner/LearningDashboardModel.h"
#include "learner/LocalStorageReport.h"
#include "learning/LearningPositionStore.h"
#include "learning/LearningStore.h"
#include "learning/LernitLearningRecord.h"
#include "learning/LernitSnapshot.h"
#include "learning/OfflineLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sorts its own copy, so the caller's list keeps its run order. The list must not be empty. The
// callers pass 5 or 7 timings, so index size / 2 is the true middle: 5 / 2 = 2, the third
// smallest. An even count would give the upper of the two middle values.
double medianOf(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Sums the disk space of the folders themselves, root included, which `du` counts and bytesOnDisk
// is not expected to. The walk uses a list of pending folders instead of recursion; the order
// doesn't matter for a sum.
qint64 folderBlocks(const QString &root)
{
    qint64 total = 0;
    QStringList folders {root};
    while (!folders.isEmpty()) {
        const QString folder = folders.takeLast();
        struct stat info
        {
        };
        // st_blocks is in units of 512 bytes whatever the file system's block size, so a folder
        // with 8 blocks adds 4096 bytes. A folder that can't be read adds nothing.
        if (::lstat(QFile::encodeName(folder).constData(), &info) == 0)
            total += qint64(info.st_blocks) * 512;
        // Links are left out so that a linked folder is neither followed nor counted twice.
        for (const QString &child : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks))
            folders.append(folder + QLatin1Char('/') + child);
    }
    return total;
}

// Builds the tree, times both walks over it, then takes the folders' and hidden files' blocks off
// du's total, so that what remains should equal bytesOnDisk's figure to the byte.
void benchStorageWalk()
{
    QTemporaryDir folder;
    const QString root = folder.path() + QStringLiteral("/tree");
    qint64 hiddenBytes = 0;
    for (int i = 0; i < 20000; ++i) {
        const QString sub = root + QStringLiteral("/d%1/e%2").arg(i % 50).arg(i % 7);
        // 50 and 7 share no factor, so the first 350 values of i reach each of the 50 * 7 folder
        // pairs exactly once; file 350 is back in d0/e0. Later files find their folder already
        // made.
        if (i < 350)
            QDir().mkpath(sub);
        QFile file(sub + QStringLiteral("/file-%1.bin").arg(i));
        if (!file.open(QIODevice::WriteOnly))
            return;
        // Sizes run from 100 to 9099 bytes (file 1 has 137), so files differ in how much of their
        // last block they fill, and a sum of lengths would not match a sum of blocks.
        file.write(QByteArray(100 + (i * 37) % 9000, 'x'));
    }
    for (int i = 0; i < 20; ++i) {
        QFile hidden(root + QStringLiteral("/d%1/.hidden-%2").arg(i).arg(i));
        if (hidden.open(QIODevice::WriteOnly))
            hidden.write(QByteArray(5000, 'h'));
        // Closing hands Qt's buffered bytes to the kernel, and the sync has them allocated on
        // disk; before that, a file system that delays allocation may report too few blocks to
        // lstat.
        hidden.close();
        ::sync();
        // Zeroed because the result of lstat isn't checked: on failure the file adds 0 instead of
        // garbage.
        struct stat info
        {
        };
        ::lstat(QFile::encodeName(hidden.fileName()).constData(), &info);
        hiddenBytes += qint64(info.st_blocks) * 512;
    }
    QFile::link(root + QStringLiteral("/d0/e0/file-0.bin"), root + QStringLiteral("/d1/link"));

    QList<double> ours;
    qint64 ourTotal = 0;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        ourTotal = learner::LocalStorageReport::bytesOnDisk(root);
        ours.append(timer.nsecsElapsed() / 1e6);
    }
    const QString du = QStandardPaths::findExecutable(QStringLiteral("du"));
    std::printf("storage walk, 20,000 files in 350 folders (+20 hidden files, 1 link):\n");
    std::printf("  LocalStorageReport  %8.1f ms  total %lld bytes\n", medianOf(ours), static_cast<long long>(ourTotal));
    if (du.isEmpty()) {
        std::printf("  du -s -B1           not installed\n");
        return;
    }
    QList<double> theirs;
    qint64 duTotal = 0;
    for (int run = 0; run < 5; ++run) {
        // The timer starts before the process does, so du's figure includes launching it and
        // waiting for its exit, which the in-process walk doesn't pay.
        QElapsedTimer timer;
        timer.start();
        QProcess process;
        process.start(du, {QStringLiteral("-s"), QStringLiteral("-B1"), root});
        process.waitForFinished(60000);
        theirs.append(timer.nsecsElapsed() / 1e6);
        // du prints the total, a tab and the path, so the first field is the number. Output that
        // isn't a number reads as 0.
        duTotal = QString::fromUtf8(process.readAllStandardOutput()).section(QLatin1Char('\t'), 0, 0).toLongLong();
    }
    const qint64 folders = folderBlocks(root);
    std::printf(
        "  du -s -B1           %8.1f ms  total %lld bytes\n", medianOf(theirs), static_cast<long long>(duTotal));
    std::printf("  du without its %lld folder bytes and %lld hidden bytes: %lld (%s)\n",
        static_cast<long long>(folders), static_cast<long long>(hiddenBytes),
        static_cast<long long>(duTotal - folders - hiddenBytes),
        duTotal - folders - hiddenBytes == ourTotal ? "equal" : "DIFFERENT");
}

// Writes the file that the LearningStore in benchDashboardDerive loads, so it has to be complete
// before that store is made.
void writeLearningFile(const QString &base, int count)
{
    QJsonArray records;
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1700000000000, QTimeZone::utc());
    for (int i = 0; i < count; ++i) {
        learning::LernitLearningRecord r
            = learning::LernitLearningRecord::make(1000 + i, QUuid::createUuid(), start.addSecs(i));
        // Bookmark and status both follow i % 3, so the bookmarked records (3,334 of 10,000) all
        // have status value 0.
        r.isBookmarked = i % 3 == 0;
        r.status = learning::LernitLearningStatus(i % 3);
        r.lastOpenedAt = r.createdAt;
        r.typedNote = QStringLiteral("Notes on eigenvalues. ").repeated(3);
        r.lernitSnapshot = learning::LernitSnapshot {r.lernitID, QStringLiteral("Lernit %1").arg(i),
            QStringLiteral("Summary"), QStringLiteral("Description"), std::nullopt, std::nullopt, true, std::nullopt};
        records.append(r.toJson());
    }
    QDir().mkpath(base + QStringLiteral("/VarnelLearning"));
    const QJsonObject envelope {{QStringLiteral("records"), records}, {QStringLiteral("schemaVersion"), 2}};
    core::discardResult(core::writeFileAtomically(
                            base + QStringLiteral("/VarnelLearning/learning.json"), *core::json::serialize(envelope)),
        "a failed write shows as no records below");
}

void benchDashboardDerive()
{
    QTemporaryDir folder;
    writeLearningFile(folder.path(), 10000);
    learning::LearningStore store(folder.path());
    // Waits while running the event loop, so that loading can finish before anything is measured;
    // gives up after 60 seconds.
    if (!QTest::qWaitFor([&] { return store.isLoaded(); }, 60000)) {
        std::printf("dashboard derive: the learning file did not load\n");
        return;
    }
    learning::LearningPositionStore positions(folder.path(), {}, {}, 3600);
    // Lernit 1000 + i is the id of record i in the learning file, so each position belongs to a
    // record. The page runs from 2 to 41, below the 50 passed with it.
    for (int i = 0; i < 10000; ++i) {
        catalogue::LernitComponent component;
        component.id = 50000 + i;
        component.type = QStringLiteral("pdf");
        core::discardResult(positions.recordDocumentPage({std::nullopt, 1000 + i, component.id}, component,
                                learning::LearningPositionStore::Write::WhenDue, 2 + i % 40, 50),
            "the figures below show what was recorded");
    }
    catalogue::CatalogStore catalog(catalogue::LernitAPIClient::makeDefault(),
        catalogue::LernitCache(catalogue::LernitCache::defaultFreshnessInterval, folder.path()));
    learning::OfflineLibrary offline(nullptr, folder.path());
    const learner::LearningDashboardModel model({catalog, offline, store}, positions);
    QList<double> times;
    qsizetype cards = 0;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer timer;
        timer.start();
        // All three derivations fall inside one timing, since the figure to hold against a frame
        // is their sum.
        const auto statistics = model.statistics();
        const auto continuing = model.continueItems();
        const auto recent = model.recentItems();
        cards = continuing.size() + recent.size();
        Q_UNUSED(statistics);
        times.append(timer.nsecsElapsed() / 1e6);
    }
    // The counts are read back from the stores, so records or positions that failed to arrive show
    // up here as a smaller number.
    std::printf("dashboard derive, %lld records and %lld positions: %.1f ms (frame: 16.7 ms), %lld cards\n",
        static_cast<long long>(store.records().size()), static_cast<long long>(positions.positions().size()),
        medianOf(times), static_cast<long long>(cards));
}

} // namespace

// The application object must exist first: the wait for the learning store needs its event loop.
// The exit status is 0 even when the totals differ, so the result is in the printed text alone.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchStorageWalk();
    benchDashboardDerive();
    return 0;
}
