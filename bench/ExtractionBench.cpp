// Whole-deck page extraction on a 500-page deck written at run time, beside `pdftotext` reading the
// same file, from one run: cold (every page read from QtPdf, the repeated lines computed, the cache
// file written) and reopened (a new extractor under the same fingerprint, starting from the cache
// file). Each row prints the wall time, the GUI thread's CPU time and its longest block between two
// turns of the event loop (the extraction yields every 20 pages; goal: under one 16 ms frame).
//
// Run: QT_QPA_PLATFORM=offscreen build-bench/bench/extraction_bench [pages]

#include "BenchDeck.h"
#include "BenchFigures.h"
#include "GuiBlocks.h"
#include "ai/grounding/PdfStructure.h"
#include "ai/grounding/SourceExtractor.h"
#include "support/TestPdf.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPdfDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

using ai::grounding::SourceExtractor;

QStringList benchPageLines(int page, int pageCount)
{
    QStringList lines {QStringLiteral("Plant Biology 101 - Lecture deck")};
    for (int line = 1; line <= 10; ++line)
        lines << QStringLiteral("Point %1 of slide %2: water moves from root to leaf by transpi-").arg(line).arg(page)
              << QStringLiteral("ration and cohesion.");
    lines = lines.mid(0, 11);
    lines << QStringLiteral("Page %1 of %2").arg(page).arg(pageCount);
    return lines;
}

struct Figures
{
    double wallMs = 0;
    double cpuMs = 0;
    double longestBlockMs = 0;
    qsizetype pages = 0;
};

QCoro::Task<> runWholeDeck(std::shared_ptr<SourceExtractor> extractor, int last, qsizetype *pages, bool *done)
{
    const QList<ai::grounding::PageExtract> extracts = co_await extractor->extractPages(1, last);
    *pages = extracts.size();
    *done = true;
}

// One extraction of the whole deck with a fresh extractor (its cache file, when there is one, is
// read in the first block).
Figures measure(const QString &path, const QString &cachesRoot, int pageCount)
{
    Figures figures;
    auto document = std::make_shared<QPdfDocument>();
    document->load(path);
    QElapsedTimer wall;
    QElapsedTimer block;
    const double cpuStart = bench::threadCpuMilliseconds();
    wall.start();
    block.start();
    auto extractor = SourceExtractor::create(document, QStringLiteral("0123456789abcdef0123456789abcdef"),
        ai::grounding::PdfStructure::fromFile(path), cachesRoot);
    bool done = false;
    QCoro::Task<> run = runWholeDeck(extractor, pageCount, &figures.pages, &done);
    figures.longestBlockMs = bench::longestBlockUntil(block, done);
    figures.wallMs = double(wall.nsecsElapsed()) / 1e6;
    figures.cpuMs = bench::threadCpuMilliseconds() - cpuStart;
    return figures;
}

// The parts of a run that a 20-page block does not have: the first two run on the pool, the write
// at the end on the GUI thread.
void firstBlockParts(const QString &path)
{
    auto document = std::make_shared<QPdfDocument>();
    document->load(path);
    auto structure = ai::grounding::PdfStructure::fromFile(path);
    QElapsedTimer timer;
    timer.start();
    structure->pageHasImages(1);
    const double parse = double(timer.nsecsElapsed()) / 1e6;
    auto extractor = SourceExtractor::create(document, QStringLiteral("unfingerprinted-1"), structure, QString());
    timer.restart();
    extractor->computeRepeatedLines();
    const double repeated = double(timer.nsecsElapsed()) / 1e6;
    QTemporaryDir caches;
    auto writer = SourceExtractor::create(
        document, QStringLiteral("0123456789abcdef0123456789abcdef"), structure, caches.path());
    for (int page = 1; page <= document->pageCount(); ++page)
        writer->extract(page);
    timer.restart();
    writer->saveCache();
    const double write = double(timer.nsecsElapsed()) / 1e6;
    std::printf("parts: libqpdf page tree %.1f ms, repeated lines from 60 pages %.1f ms (both on the pool), "
                "cache file write %.1f ms\n",
        parse, repeated, write);
}

void row(const char *what, const Figures &ours, double peer)
{
    std::printf("%-32s %5lld pages %9.1f ms wall %9.1f ms GUI CPU %7.1f ms longest block   pdftotext ", what,
        static_cast<long long>(ours.pages), ours.wallMs, ours.cpuMs, ours.longestBlockMs);
    if (peer < 0)
        std::printf("missing\n");
    else
        std::printf("%9.1f ms\n", peer);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    const int pageCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("deck.pdf"));
    if (!bench::writeBenchDeck(path, pageCount, [pageCount](int page) { return benchPageLines(page, pageCount); }))
        return 1;
    const QString caches = folder.filePath(QStringLiteral("caches"));
    const double peer = bench::pdftotextMilliseconds(path);
    row("whole deck, cold", measure(path, caches, pageCount), peer);
    row("whole deck, from the cache file", measure(path, caches, pageCount), peer);
    firstBlockParts(path);
    return 0;
}
