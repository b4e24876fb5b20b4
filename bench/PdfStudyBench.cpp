// The PDF study viewer on a 500-page deck written at test time, beside poppler and coreutils from
// one run: page render at 150 DPI against `pdftoppm -r 150`, search against `pdftotext` + grep,
// the content fingerprint against `sha256sum`, and the resident set while the page view pages
// through the whole deck with thumbnails shown (it keeps one page image, so memory stays flat).
// A peer that is not installed is reported as missing.
//
// The render row is also timed as a whole process (this program started again with
// --render-pages, loading the deck and rendering 20 pages) against one `pdftoppm -r 150` run
// writing PPM, so library start-up and font loading count on both sides. The search is timed
// twice: the first reads every page's text from QtPdf, the second searches the kept text.
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/pdf_study_bench [pages]

#include "ProcessMemory.h"
#include "study/pdf/DocumentStudyLoader.h"
#include "study/pdf/PdfPageImage.h"
#include "study/pdf/views/DocumentStudyViewer.h"
#include "study/pdf/views/FittingPDFView.h"
#include "support/TestPdf.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPdfDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Milliseconds of a shell pipeline, or -1 when `tool` is not installed or the run failed.
double peerMilliseconds(const QString &tool, const QString &command, QByteArray *output = nullptr)
{
    if (QStandardPaths::findExecutable(tool).isEmpty())
        return -1;
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return -1;
    if (output)
        *output = process.readAllStandardOutput();
    return double(timer.nsecsElapsed()) / 1e6;
}

void row(const char *what, double ours, double peer, const char *peerName)
{
    if (peer < 0)
        std::printf("%-44s %10.1f ms   %-26s missing\n", what, ours, peerName);
    else
        std::printf("%-44s %10.1f ms   %-26s %10.1f ms\n", what, ours, peerName, peer);
}

bool waitFor(const std::function<bool()> &done, int milliseconds = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

// The child of the whole-process render row: load the deck, render its first `count` pages.
int renderPages(const QString &deck, int count)
{
    auto document = std::make_shared<QPdfDocument>();
    if (document->load(deck) != QPdfDocument::Error::None)
        return 1;
    for (int page = 0; page < std::min(count, document->pageCount()); ++page) {
        const QSize size = study::pagePixelSize(document->pagePointSize(page), 150.0 / 72.0, 1.0, 1 << 14);
        if (study::renderPageOnWhite(document, page, size).isNull())
            return 1;
    }
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--render-pages") == 0) {
        QGuiApplication app(argc, argv);
        return renderPages(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    }
    QApplication app(argc, argv);
    const int pages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    QTemporaryDir folder;
    const QString deck = folder.filePath(QStringLiteral("deck.pdf"));
    if (!test::TestPdf::write(deck, pages)) {
        std::fprintf(stderr, "could not write the deck\n");
        return 1;
    }
    const QString quoted = QLatin1Char('\'') + deck + QLatin1Char('\'');
    std::printf("deck: %d pages, %lld bytes\n\n", pages, QFile(deck).size());

    // Fingerprint of a 64 MiB file (the deck's bytes repeated) against sha256sum.
    {
        const QString big = folder.filePath(QStringLiteral("big.bin"));
        QFile file(big);
        file.open(QIODevice::WriteOnly);
        QFile source(deck);
        source.open(QIODevice::ReadOnly);
        const QByteArray bytes = source.readAll();
        while (file.size() < (qint64(64) << 20))
            file.write(bytes);
        file.close();
        QElapsedTimer timer;
        timer.start();
        const std::optional<QString> fingerprint = study::DocumentStudyLoader::fingerprintFile(big);
        const double ours = double(timer.nsecsElapsed()) / 1e6;
        QByteArray peerOutput;
        const double peer
            = peerMilliseconds(QStringLiteral("sha256sum"), QStringLiteral("sha256sum '%1'").arg(big), &peerOutput);
        row("fingerprint of 64 MiB", ours, peer, "sha256sum");
        if (fingerprint && peer >= 0 && !peerOutput.startsWith(fingerprint->toLatin1()))
            std::printf("  MISMATCH: %s vs %s\n", qPrintable(*fingerprint), peerOutput.left(32).constData());
    }

    auto document = std::make_shared<QPdfDocument>();
    const qint64 beforeLoad = bench::statusKiB("VmRSS");
    document->load(deck);
    const qint64 afterLoad = bench::statusKiB("VmRSS");

    // Page render at 150 DPI: the first 20 pages, in-process against one pdftoppm run.
    {
        const int count = std::min(20, pages);
        QElapsedTimer timer;
        timer.start();
        for (int page = 0; page < count; ++page) {
            const QSize size = study::pagePixelSize(document->pagePointSize(page), 150.0 / 72.0, 1.0, 1 << 14);
            study::renderPageOnWhite(document, page, size);
        }
        const double ours = double(timer.nsecsElapsed()) / 1e6;
        const double peer = peerMilliseconds(QStringLiteral("pdftoppm"),
            QStringLiteral("pdftoppm -r 150 -f 1 -l %1 -png %2 '%3/page'").arg(count).arg(quoted, folder.path()));
        row(qPrintable(QStringLiteral("render %1 pages at 150 DPI").arg(count)), ours, peer, "pdftoppm -r 150 (PNG)");

        const QString self = QCoreApplication::applicationFilePath();
        const double process = peerMilliseconds(
            self, QStringLiteral("QT_QPA_PLATFORM=offscreen '%1' --render-pages %2 %3").arg(self, quoted).arg(count));
        const double ppm = peerMilliseconds(QStringLiteral("pdftoppm"),
            QStringLiteral("pdftoppm -r 150 -f 1 -l %1 %2 '%3/ppm'").arg(count).arg(quoted, folder.path()));
        row(qPrintable(QStringLiteral("render %1 pages, whole process").arg(count)), process, ppm,
            "pdftoppm -r 150 (PPM)");
        std::printf("  goal: whole process not slower than pdftoppm to PPM\n");
    }

    // Search the whole deck through the viewer against pdftotext + grep.
    study::DocumentStudyViewer viewer;
    viewer.resize(1000, 800);
    viewer.setThumbnails(study::DocumentStudyViewer::Thumbnails::Shown);
    viewer.show();
    viewer.setDocument(document, 1);
    {
        const int expected = pages / 3;
        QElapsedTimer timer;
        timer.start();
        viewer.setSearchTerm(QStringLiteral("photosynthesis"));
        waitFor([&] { return viewer.searchMatchCount() >= expected; });
        const double ours = double(timer.nsecsElapsed()) / 1e6;
        const double peer = peerMilliseconds(
            QStringLiteral("pdftotext"), QStringLiteral("pdftotext %1 - | grep -c -i photosynthesis").arg(quoted));
        row(qPrintable(QStringLiteral("search %1 pages (%2 matches)").arg(pages).arg(viewer.searchMatchCount())), ours,
            peer, "pdftotext | grep -c");
        std::printf("  goal: first search within 1.5x the peer (%.2fx)\n", peer > 0 ? ours / peer : 0.0);
        viewer.setSearchTerm(QString());

        // Another term in the same document: the page texts are kept.
        timer.restart();
        viewer.setSearchTerm(QStringLiteral("marker250x"));
        waitFor([&] { return !viewer.isSearching() && viewer.searchMatchCount() == 1; });
        const double again = double(timer.nsecsElapsed()) / 1e6;
        row("search again, another term (1 match)", again, peer, "pdftotext | grep -c");
        std::printf("  goal: a repeated search under 20 ms\n");
        viewer.setSearchTerm(QString());
    }

    // Paging through every page (each one rendered before the next), thumbnails following.
    {
        auto *page = viewer.findChild<study::FittingPDFView *>(QStringLiteral("pdf-page-view"));
        const qint64 before = bench::statusKiB("VmRSS");
        qint64 peak = before;
        QElapsedTimer timer;
        timer.start();
        for (int number = 1; number <= pages; ++number) {
            viewer.goToPage(number);
            waitFor([&] { return page->renderedPageIndex() == number - 1; });
            if (number % 10 == 0)
                peak = std::max(peak, bench::statusKiB("VmRSS"));
        }
        const double perPage = double(timer.nsecsElapsed()) / 1e6 / pages;
        std::printf("\npage turn to a rendered page: %.1f ms each over %d pages\n", perPage, pages);
        std::printf("resident set: %lld MiB before load, %lld MiB after load, %lld MiB before paging, peak %lld MiB "
                    "while paging\n",
            beforeLoad / 1024, afterLoad / 1024, before / 1024, peak / 1024);
    }
    return 0;
}
