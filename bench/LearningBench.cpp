// GUI-thread time of a change to learning.json at 1,000 and 10,000 records (against the synchronous
// save it replaced), and how often the position store writes while a video plays (one report per
// second on a simulated clock).
//
// Run: build/bench/learning_bench

#include "BenchFigures.h"
#include "core/AtomicFile.h"
#include "core/JsonWrite.h"
#include "learning/LearningPositionStore.h"
#include "learning/LearningRecordFiles.h"
#include "learning/LearningStore.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <optional>

using namespace learning;

namespace {

using bench::threadCpuMilliseconds;

QDateTime start()
{
    return QDateTime::fromMSecsSinceEpoch(1700000000000, QTimeZone::utc());
}

// A learning file with `count` records that carry notes and snapshots, as a learner's would.
void writeLearningFile(const QString &base, int count)
{
    QJsonArray records;
    for (int i = 0; i < count; ++i) {
        LernitLearningRecord r = LernitLearningRecord::make(1000 + i, QUuid::createUuid(), start().addSecs(i));
        r.isBookmarked = i % 3 == 0;
        r.status = LernitLearningStatus(i % 3);
        r.lastOpenedAt = r.createdAt;
        r.typedNote = QStringLiteral("Notes on eigenvalues, determinants and diagonal matrices. ").repeated(4);
        r.lernitSnapshot = LernitSnapshot {r.lernitID, QStringLiteral("Lernit %1").arg(i),
            QStringLiteral("A short summary of the lesson."),
            QStringLiteral("<p>A longer description of what the lesson covers.</p>"), std::nullopt,
            QUrl(QStringLiteral("https://varnel.example/covers/%1.png").arg(i)), true,
            QStringLiteral("Dr. Ada Lovelace")};
        r.revision = 3;
        records.append(r.toJson());
    }
    QJsonObject envelope {{QStringLiteral("records"), records}, {QStringLiteral("schemaVersion"), 2}};
    core::discardResult(core::writeFileAtomically(QDir(base).filePath(QStringLiteral("VarnelLearning/learning.json")),
                            *core::json::serialize(envelope)),
        "a failed write shows as \"the prepared file did not load\"");
}

// GUI-thread time per counted change, side by side: "sync_gui_ms" is the work the store did on
// the GUI thread before its writer existed (copy the list, encode it, write the file atomically);
// "gui_ms" is what a change costs the GUI thread now (CPU time of this thread from the call until
// the change is saved and published; the encoding and writing run on the store's writer). The
// wall time per change ("real") includes the writer's work.
void guiThreadTimePerChange(benchmark::State &state)
{
    QTemporaryDir base;
    const int count = int(state.range(0));
    writeLearningFile(base.path(), count);
    auto now = std::make_shared<QDateTime>(start());
    LearningStore store(base.path(), [now] { return *now; });
    QCoro::waitFor(store.whenLoaded());
    if (store.records().size() != count) {
        state.SkipWithError("the prepared file did not load");
        return;
    }

    // Today's work on the GUI thread, as the synchronous store did it.
    const LearningRecordFiles files(
        LearningManifestFile(store.rootDirectory(), QStringLiteral("learning.json"), QStringLiteral("records")),
        LearningDrawingFiles(store.drawingsDirectory()), {1, 2}, 2);
    constexpr int syncRounds = 5;
    const double syncStart = threadCpuMilliseconds();
    for (int i = 0; i < syncRounds; ++i) {
        QList<LernitLearningRecord> changed = store.records();
        changed[0].isBookmarked = !changed[0].isBookmarked;
        if (!files.writeList(changed)) {
            state.SkipWithError("synchronous save failed");
            return;
        }
    }
    const double syncMs = (threadCpuMilliseconds() - syncStart) / syncRounds;

    bool bookmarked = true;
    double guiMs = 0;
    for (auto _ : state) {
        *now = now->addSecs(1);
        bookmarked = !bookmarked;
        const double before = threadCpuMilliseconds();
        std::optional<LearningStore::MutationResult> result;
        QCoro::waitFor([&]() -> QCoro::Task<> { result = co_await store.setBookmarked(1000, bookmarked); }());
        guiMs += threadCpuMilliseconds() - before;
        if (!result || !*result) {
            state.SkipWithError("save failed");
            return;
        }
    }
    state.counters["sync_gui_ms"] = benchmark::Counter(syncMs);
    state.counters["gui_ms"] = benchmark::Counter(guiMs / double(state.iterations()));
    state.SetLabel(QStringLiteral("%1 KiB file").arg(QFileInfo(store.manifestPath()).size() / 1024).toStdString());
}
BENCHMARK(guiThreadTimePerChange)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A two-hour video reported every second: the throttle must keep writes to one per 5 seconds.
void positionReportsWhilePlaying(benchmark::State &state)
{
    constexpr int seconds = 2 * 60 * 60;
    catalogue::LernitComponent video;
    video.id = 3051;
    video.type = QStringLiteral("video");
    video.version = QStringLiteral("1");
    const LearningPositionKey key {7, 120, 3051};
    qint64 writes = 0;
    qint64 reports = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir base;
        auto now = std::make_shared<QDateTime>(start());
        LearningPositionStore store(base.path(), [now] { return *now; });
        state.ResumeTiming();
        std::optional<QDateTime> lastWrite;
        for (int second = 0; second < seconds; ++second) {
            core::discardResult(
                store.recordVideoProgress(key, video, LearningPositionStore::Write::WhenDue, second, seconds),
                "only the number of writes is measured");
            ++reports;
            if (store.lastWriteAt() != lastWrite) {
                lastWrite = store.lastWriteAt();
                ++writes;
            }
            *now = now->addSecs(1);
        }
        core::discardResult(store.flush(), "only the number of writes is measured");
    }
    const double writesPerRun = double(writes) / double(state.iterations());
    state.counters["reports"] = benchmark::Counter(double(reports) / double(state.iterations()));
    state.counters["writes"] = benchmark::Counter(writesPerRun);
    state.counters["seconds_per_write"] = benchmark::Counter(seconds / writesPerRun);
    state.counters["us_per_report"]
        = benchmark::Counter(double(reports), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (writesPerRun > seconds / 5.0 + 1)
        state.SkipWithError("more than one write per 5 seconds of playback");
}
BENCHMARK(positionReportsWhilePlaying)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
