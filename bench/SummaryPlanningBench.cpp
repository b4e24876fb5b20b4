// Planning a deck summary over a 500-page deck written at run time, beside `pdftotext` reading the
// same file, from one run: cold (every page read from QtPdf, the repeated lines found, the cache
// file written) and from the cache file (a new extractor under the same fingerprint). Each row
// prints the wall time, the GUI thread's CPU time and its longest block between two turns of the
// event loop (goal: one 16 ms frame), with the batches planned.
//
// Run: QT_QPA_PLATFORM=offscreen build-bench/bench/summary_planning_bench [pages]

#include "BenchDeck.h"
#include "BenchFigures.h"
#include "GuiBlocks.h"
#include "ai/client/AITransport.h"
#include "ai/foundation/InMemoryAICredentialVault.h"
#include "ai/grounding/PdfStructure.h"
#include "ai/grounding/SourceExtractor.h"
#include "ai/services/AIServices.h"
#include "ai/summaries/SummaryJobFiles.h"
#include "ai/summaries/SummaryJobRunner.h"
#include "ai/summaries/SummaryPlanning.h"
#include "support/TestPdf.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPdfDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

using ai::summaries::SummaryJobRunner;

struct Figures
{
    double wallMs = 0;
    double cpuMs = 0;
    double longestBlockMs = 0;
    qsizetype pages = 0;
    qsizetype batches = 0;
};

QCoro::Task<> runPlan(
    SummaryJobRunner *runner, QPointer<study::AIStudyContext> context, int last, Figures *figures, bool *done)
{
    ai::AIConnection connection;
    connection.id = QUuid::createUuid();
    connection.name = QStringLiteral("Bench");
    connection.defaultModel = QStringLiteral("model");
    const std::optional<SummaryJobRunner::Plan> plan
        = co_await runner->plan(1, last, ai::practice::SummaryStyle::concise, connection, ai::AIModelTier::everyday,
            context, QUuid::createUuid(), ai::summaries::JobLimits::standard());
    if (plan) {
        figures->pages = plan->job.pages.size();
        figures->batches = plan->job.batches.size();
    }
    *done = true;
}

// One planning of the whole deck in a fresh study context (its extractor reads the cache file,
// when there is one, in the first block).
Figures measure(SummaryJobRunner &runner, const QString &path, const QString &cachesRoot, int pageCount)
{
    Figures figures;
    auto document = std::make_shared<QPdfDocument>();
    document->load(path);
    const std::shared_ptr<ai::grounding::PdfStructure> structure = ai::grounding::PdfStructure::fromFile(path);
    catalogue::LernitComponent component;
    component.id = 7;
    component.title = QStringLiteral("Deck");
    component.type = QStringLiteral("pdf");
    study::ComponentStudyContext lernit;
    lernit.lernitID = 120;
    study::AIStudyContext context(lernit, component);
    context.setExtractorFactory([structure, cachesRoot](std::shared_ptr<QPdfDocument> opened,
                                    QString cacheKey) -> std::shared_ptr<study::DocumentExtractor> {
        return ai::grounding::SourceExtractor::create(std::move(opened), std::move(cacheKey), structure, cachesRoot);
    });
    QElapsedTimer wall;
    QElapsedTimer block;
    const double cpuStart = bench::threadCpuMilliseconds();
    wall.start();
    block.start();
    context.setDocument(document, QStringLiteral("0123456789abcdef0123456789abcdef"));
    bool done = false;
    QCoro::Task<> run = runPlan(&runner, &context, pageCount, &figures, &done);
    figures.longestBlockMs = bench::longestBlockUntil(block, done);
    figures.wallMs = double(wall.nsecsElapsed()) / 1e6;
    figures.cpuMs = bench::threadCpuMilliseconds() - cpuStart;
    return figures;
}

// The planning's own share of the GUI thread: batching and estimating 500 extracts already read.
void planningPart(const QString &path, int pageCount)
{
    auto document = std::make_shared<QPdfDocument>();
    document->load(path);
    auto extractor = ai::grounding::SourceExtractor::create(
        document, QStringLiteral("unfingerprinted-1"), ai::grounding::PdfStructure::fromFile(path), QString());
    extractor->computeRepeatedLines();
    QList<ai::grounding::PageExtract> extracts;
    for (int page = 1; page <= pageCount; ++page)
        extracts << *extractor->extract(page);
    ai::summaries::planning::Request request;
    std::vector<double> samples;
    for (int run = 0; run < 50; ++run) {
        QElapsedTimer timer;
        timer.start();
        const ai::summaries::SummaryPlan plan = ai::summaries::planning::plan(extracts, request);
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (plan.job.pages.size() != extracts.size())
            std::printf("unexpected plan\n");
    }
    std::printf("part: batching and estimates over %d extracts: median %.2f ms, p99 %.2f ms\n", pageCount,
        bench::median(samples), bench::percentile99(samples));

    // The job file of that plan, saved as every start, pause and map wave saves it.
    request.jobID = QUuid::createUuid();
    request.conversationID = QUuid::createUuid();
    request.now = QDateTime::currentDateTimeUtc();
    const ai::summaries::SummaryPlan plan = ai::summaries::planning::plan(extracts, request);
    QTemporaryDir folder;
    std::vector<double> encodes;
    std::vector<double> writes;
    qsizetype bytes = 0;
    for (int run = 0; run < 20; ++run) {
        QElapsedTimer timer;
        timer.start();
        const auto encoded = ai::summaries::jobfiles::encode(plan.job);
        encodes.push_back(double(timer.nsecsElapsed()) / 1e6);
        bytes = encoded->size();
        timer.restart();
        if (!ai::summaries::jobfiles::write(folder.path(), plan.job.conversationID, plan.job.id, *encoded).ok())
            std::printf("save failed\n");
        writes.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("part: job file of %lld pages, %lld batches, %lld bytes: encoding on the GUI thread median %.2f ms, "
                "p99 %.2f ms; atomic write with fsync on the runner's writer thread median %.2f ms, p99 %.2f ms\n",
        static_cast<long long>(plan.job.pages.size()), static_cast<long long>(plan.job.batches.size()),
        static_cast<long long>(bytes), bench::median(encodes), bench::percentile99(encodes), bench::median(writes),
        bench::percentile99(writes));
}

void row(const char *what, const Figures &ours, double peer)
{
    std::printf("%-30s %4lld pages %3lld batches %8.1f ms wall %8.1f ms GUI CPU %6.1f ms longest block   pdftotext ",
        what, static_cast<long long>(ours.pages), static_cast<long long>(ours.batches), ours.wallMs, ours.cpuMs,
        ours.longestBlockMs);
    if (peer < 0)
        std::printf("missing\n");
    else
        std::printf("%8.1f ms\n", peer);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    const int pageCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("deck.pdf"));
    if (!bench::writeLectureDeck(path, pageCount))
        return 1;
    ai::AITransport transport;
    ai::AIServices::Parts parts;
    parts.vault = std::make_unique<ai::InMemoryAICredentialVault>();
    parts.transport = &transport;
    parts.supportRoot = folder.filePath(QStringLiteral("support"));
    parts.cachesRoot = folder.filePath(QStringLiteral("caches"));
    ai::AIServices services(std::move(parts));
    const QString caches = folder.filePath(QStringLiteral("caches"));
    // pdftotext first, then ours, each on the same file from the same run.
    const double coldPeer = bench::pdftotextMilliseconds(path);
    const Figures cold = measure(services.jobs(), path, caches, pageCount);
    const double warmPeer = bench::pdftotextMilliseconds(path);
    const Figures warm = measure(services.jobs(), path, caches, pageCount);
    row("plan whole deck, cold", cold, coldPeer);
    row("plan whole deck, from cache", warm, warmPeer);
    planningPart(path, pageCount);
    return 0;
}
