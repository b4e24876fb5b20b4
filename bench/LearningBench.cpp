// Save time of learning.json for growing numbers of records, and how often the position store
// writes while a video plays (one report per second on a simulated clock).
//
// Run: build/bench/learning_bench

#include "core/AtomicFile.h"
#include "core/JsonWrite.h"
#include "learning/LearningPositionStore.h"
#include "learning/LearningStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <memory>

using namespace learning;

namespace {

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
    (void)core::writeFileAtomically(
        QDir(base).filePath(QStringLiteral("VarnelLearning/learning.json")), *core::json::serialize(envelope));
}

void saveLearningFile(benchmark::State &state)
{
    QTemporaryDir base;
    const int count = int(state.range(0));
    writeLearningFile(base.path(), count);
    auto now = std::make_shared<QDateTime>(start());
    LearningStore store(base.path(), [now] { return *now; });
    if (store.records().size() != count) {
        state.SkipWithError("the prepared file did not load");
        return;
    }
    bool bookmarked = true;
    for (auto _ : state) {
        // Every counted change rewrites the whole file.
        *now = now->addSecs(1);
        bookmarked = !bookmarked;
        if (!store.setBookmarked(1000, bookmarked)) {
            state.SkipWithError("save failed");
            return;
        }
    }
    state.SetLabel(QStringLiteral("%1 KiB file").arg(QFileInfo(store.manifestPath()).size() / 1024).toStdString());
}
BENCHMARK(saveLearningFile)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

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
            (void)store.recordVideoProgress(key, video, LearningPositionStore::Write::WhenDue, second, seconds);
            ++reports;
            if (store.lastWriteAt() != lastWrite) {
                lastWrite = store.lastWriteAt();
                ++writes;
            }
            *now = now->addSecs(1);
        }
        (void)store.flush();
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
