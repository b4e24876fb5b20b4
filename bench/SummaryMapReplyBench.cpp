// Reading deck-summary map replies on the GUI thread: SummaryRequests' note parser on a 2 MB reply
// for a 25-page batch (long notes, markers of other pages among them), and applying the 20 replies
// of a 500-page job to the job, as the run loop does after each wave (the figure is all 20; one
// wave's share is a twentieth). Goal: the parse and one wave's apply each under a frame (16 ms).
//
//   summary_map_reply_bench [rounds]

#include "BenchFigures.h"
#include "ai/summaries/SummaryJob.h"
#include "ai/summaries/SummaryMapWave.h"
#include "ai/summaries/SummaryRequests.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <vector>

using namespace ai::summaries;

namespace {

QString reply(const QList<int> &pages, qsizetype bytes)
{
    QString text;
    const QString line = QStringLiteral("- xylem carries water up from the roots; stomata close at noon (p. 9)\n");
    for (int i = 0; text.size() < bytes; ++i) {
        const int page = pages[i % pages.size()];
        text += QStringLiteral("[p%1]\n").arg(page) + line.repeated(40);
        if (i % 7 == 3)
            text += QStringLiteral("  [p%1]: a page of another batch\n").arg(page + 1000);
    }
    return text;
}

SummaryJob job500()
{
    SummaryJob job;
    for (int page = 1; page <= 500; ++page) {
        job.pages << page;
        job.ledger.insert(page, PageCoverage::pending);
    }
    for (int b = 0; b < 20; ++b) {
        SummaryBatch batch;
        batch.id = b;
        batch.pages = job.pages.mid(b * 25, 25);
        job.batches << batch;
    }
    job.limits.maxRequests = 1000;
    return job;
}

void print(const char *what, const std::vector<double> &wall, const std::vector<double> &cpu)
{
    std::printf("%-40s median %8.2f ms  p99 %8.2f ms  GUI-thread CPU median %8.2f ms\n", what, bench::median(wall),
        bench::percentile99(wall), bench::median(cpu));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;

    QList<int> batch;
    for (int page = 101; page <= 125; ++page)
        batch << page;
    const QString big = reply(batch, 1'000'000); // 1 M UTF-16 units: 2 MB
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        const double before = bench::threadCpuMilliseconds();
        const QMap<int, QString> notes = requests::parseMapReply(big, batch);
        cpu.push_back(bench::threadCpuMilliseconds() - before);
        wall.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (notes.size() != batch.size())
            return 1;
    }
    print("parseMapReply, 2 MB reply, 25 pages", wall, cpu);

    QList<mapwave::Result> results;
    const SummaryJob planned = job500();
    for (qsizetype b = 0; b < planned.batches.size(); ++b)
        results.append({b, ReplyOutcome::success(reply(planned.batches[b].pages, 80'000), std::nullopt)});
    wall.clear();
    cpu.clear();
    for (int round = 0; round < rounds; ++round) {
        SummaryJob job = planned;
        QElapsedTimer timer;
        timer.start();
        const double before = bench::threadCpuMilliseconds();
        for (const mapwave::Result &result : results)
            mapwave::apply(job, {result}, [](int, const QString &) { return PageCoverage::summarised; });
        cpu.push_back(bench::threadCpuMilliseconds() - before);
        wall.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (job.hasUnfinishedPages())
            return 1;
    }
    print("apply 20 replies of a 500-page job, all", wall, cpu);
    return 0;
}
