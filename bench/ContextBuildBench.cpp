// Context building for a whole-deck question on a 500-page deck written at run time, with a
// 200,000-token window (4096 for the answer, 800 system, 250 question): cold (the pages read from
// the PDF by a fresh extractor), warm (the same extractor, every page in memory) and warm in PDF
// form (the attached pages copied into one PDF on the pool). Each row prints the wall time, the GUI
// thread's CPU time, its longest block between two turns of the event loop (goal: under one 16 ms
// frame), the pages attached and the pack's estimated tokens.
//
// Run: QT_QPA_PLATFORM=offscreen build-bench/bench/context_build_bench [pages]

#include "BenchDeck.h"
#include "BenchFigures.h"
#include "GuiBlocks.h"
#include "ai/grounding/ContextBuilder.h"
#include "ai/grounding/PdfStructure.h"
#include "ai/grounding/SourceExtractor.h"
#include "ai/grounding/StudyGrounding.h"
#include "study/viewer/AIStudyContext.h"
#include "support/TestPdf.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPdfDocument>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

namespace ContextBuilder = ai::grounding::ContextBuilder;

QStringList benchSlideLines(int page)
{
    QStringList lines {QStringLiteral("Algorithms 201 - Sorting and searching")};
    for (int line = 1; line <= 8; ++line)
        lines << QStringLiteral("Point %1 of slide %2: the pivot splits the list into smaller and larger keys.")
                     .arg(line)
                     .arg(page);
    return lines;
}

struct Figures
{
    double wallMs = 0;
    double cpuMs = 0;
    double longestBlockMs = 0;
    qsizetype pages = 0;
    qint64 tokens = 0;
    qsizetype parts = 0;
};

QCoro::Task<> runBuild(ContextBuilder::Request request, ContextBuilder::Built *built, bool *done)
{
    *built = co_await ContextBuilder::build(std::move(request));
    *done = true;
}

Figures measure(study::AIStudyContext &context, ContextBuilder::PageForm form)
{
    ContextBuilder::Request request;
    request.attachments = {ai::grounding::SourceAttachment::wholeDeck()};
    request.question = QStringLiteral("How does the pivot split the list?");
    request.studyContext = &context;
    request.capabilities.pdfInput = ai::Tri::yes;
    request.contextWindow = 200'000;
    request.maxOutputTokens = 4096;
    request.systemTokens = 800;
    request.questionTokens = 250;
    request.pageForm = form;

    Figures figures;
    ContextBuilder::Built built;
    bool done = false;
    QElapsedTimer wall;
    QElapsedTimer block;
    const double cpuStart = bench::threadCpuMilliseconds();
    wall.start();
    block.start();
    QCoro::Task<> run = runBuild(std::move(request), &built, &done);
    figures.longestBlockMs = bench::longestBlockUntil(block, done);
    figures.wallMs = double(wall.nsecsElapsed()) / 1e6;
    figures.cpuMs = bench::threadCpuMilliseconds() - cpuStart;
    figures.pages = built.pack.chunks.size();
    figures.tokens = built.pack.estimatedTokens;
    figures.parts = built.parts.size();
    return figures;
}

void row(const char *what, const Figures &f)
{
    std::printf("%-28s %9.1f ms wall %9.1f ms GUI CPU %7.1f ms longest block %5lld pages %7lld tokens %5lld parts\n",
        what, f.wallMs, f.cpuMs, f.longestBlockMs, static_cast<long long>(f.pages), static_cast<long long>(f.tokens),
        static_cast<long long>(f.parts));
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    const int pageCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("deck.pdf"));
    if (!bench::writeBenchDeck(path, pageCount, benchSlideLines))
        return 1;

    study::ComponentStudyContext lernit;
    lernit.lernitID = 1;
    catalogue::LernitComponent component;
    component.id = 7;
    component.title = QStringLiteral("Sorting");
    component.type = QStringLiteral("pdf");
    study::AIStudyContext context(lernit, component);
    const QString caches = folder.filePath(QStringLiteral("caches"));
    const std::shared_ptr<ai::grounding::PdfStructure> structure = ai::grounding::PdfStructure::fromFile(path);
    context.setExtractorFactory([structure, caches](std::shared_ptr<QPdfDocument> document,
                                    QString cacheKey) -> std::shared_ptr<study::DocumentExtractor> {
        return ai::grounding::SourceExtractor::create(std::move(document), std::move(cacheKey), structure, caches);
    });
    auto document = std::make_shared<QPdfDocument>();
    document->load(path);
    context.setDocument(document, QStringLiteral("0123456789abcdef0123456789abcdef"));

    row("whole deck, cold", measure(context, ContextBuilder::PageForm::Text));
    row("whole deck, warm", measure(context, ContextBuilder::PageForm::Text));
    row("whole deck, warm, PDF form", measure(context, ContextBuilder::PageForm::PdfWhereAccepted));
    return 0;
}
