// On-device text recognition of scanned-looking pages (2200 px on the longer side, as the callers
// render them: 30 lines of 40 px DejaVu text, a slight tilt and paper speckle, JPEG at quality 80),
// beside the `tesseract` command reading the same files with the same languages, from one run:
// pages one after the other (as the deck-summary plan reads them) and all pages at once through the
// recogniser's own pool. The command runs one page at a time, as a page-by-page caller would, once
// with its defaults and once with the recogniser's engine settings (line recogniser only, one
// OpenMP thread); its figures include starting the process and loading the languages per page.
//
// Run: QT_QPA_PLATFORM=offscreen build-bench/bench/text_recognition_bench [pages]

#include "BenchFigures.h"
#include "ai/grounding/TextRecognizer.h"

#include <QBuffer>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using ai::grounding::TextRecognizer;

QStringList pageLines(int number)
{
    QStringList lines {QStringLiteral("Lecture %1: cells, tissues and organs").arg(number)};
    for (int line = 1; line <= 30; ++line)
        lines << QStringLiteral("%1. Water moves from root to leaf by transpiration").arg(line);
    return lines;
}

QStringList words(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}\\p{N}]+"));
    return text.toLower().split(separators, Qt::SkipEmptyParts);
}

// The share of the page's words found in `text`, each counted as often as it was drawn.
double wordAccuracy(const QString &text, int number)
{
    QHash<QString, int> read;
    for (const QString &word : words(text))
        ++read[word];
    const QStringList drawn = words(pageLines(number).join(QLatin1Char('\n')));
    int found = 0;
    for (const QString &word : drawn) {
        if (read.value(word) > 0) {
            --read[word];
            ++found;
        }
    }
    return drawn.isEmpty() ? 0.0 : double(found) / double(drawn.size());
}

QByteArray scannedPage(int number)
{
    QImage page(1700, 2200, QImage::Format_RGB32);
    page.fill(QColor(250, 250, 246));
    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(850, 1100);
    painter.rotate(0.4);
    painter.translate(-850, -1100);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(40);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    const QStringList lines = pageLines(number);
    for (qsizetype line = 0; line < lines.size(); ++line)
        painter.drawText(QPoint(120, 140 + int(line) * 64), lines[line]);
    painter.resetTransform();
    QRandomGenerator random {quint32(number)};
    for (int speck = 0; speck < 4000; ++speck)
        page.setPixelColor(random.bounded(page.width()), random.bounded(page.height()), QColor(120, 120, 120));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(80);
    writer.write(page);
    return bytes;
}

QString languages()
{
    return TextRecognizer::defaultLanguages().join(QLatin1Char('+'));
}

struct Run
{
    double seconds = 0;
    double accuracy = 0; // the mean share of each page's words read
};

QCoro::Task<double> oneAfterAnother(std::vector<QByteArray> pages)
{
    double accuracy = 0;
    for (size_t page = 0; page < pages.size(); ++page) {
        const std::optional<QString> text = co_await TextRecognizer::recognizeText(pages[page]);
        accuracy += wordAccuracy(text.value_or(QString()), int(page) + 1);
    }
    co_return accuracy / double(pages.size());
}

QCoro::Task<double> allAtOnce(std::vector<QByteArray> pages)
{
    std::vector<QCoro::Task<std::optional<QString>>> running;
    for (QByteArray &page : pages)
        running.push_back(TextRecognizer::recognizeText(page));
    double accuracy = 0;
    for (size_t page = 0; page < running.size(); ++page) {
        const std::optional<QString> text = co_await std::move(running[page]);
        accuracy += wordAccuracy(text.value_or(QString()), int(page) + 1);
    }
    co_return accuracy / double(pages.size());
}

Run timed(QCoro::Task<double> task)
{
    Run run;
    QElapsedTimer timer;
    timer.start();
    run.accuracy = QCoro::waitFor(std::move(task));
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    return run;
}

// The command on each file in turn; none when it is missing or fails. `sameEngine`: the line
// recogniser only and one OpenMP thread, as the recogniser runs it; otherwise the command's defaults.
std::optional<Run> commandRun(const QStringList &files, bool sameEngine)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    if (tool.isEmpty())
        return std::nullopt;
    Run run;
    QElapsedTimer timer;
    timer.start();
    for (qsizetype page = 0; page < files.size(); ++page) {
        const QString &file = files[page];
        QProcess process;
        QStringList arguments {file, QStringLiteral("-"), QStringLiteral("-l"), languages()};
        if (sameEngine) {
            arguments << QStringLiteral("--oem") << QStringLiteral("1");
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
            process.setProcessEnvironment(environment);
        }
        process.start(tool, arguments);
        if (!process.waitForFinished(300000) || process.exitCode() != 0)
            return std::nullopt;
        run.accuracy += wordAccuracy(QString::fromUtf8(process.readAllStandardOutput()), int(page) + 1);
    }
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    run.accuracy /= double(files.size());
    return run;
}

void printRun(const Run &run, int pages)
{
    std::printf("%6.2f pages/s (%7.2f s, %5.1f%% of words)", pages / run.seconds, run.seconds, run.accuracy * 100);
}

void row(
    const char *what, const Run &ours, const std::optional<Run> &peer, const std::optional<Run> &peerSame, int pages)
{
    std::printf("%-18s %3d pages  ours ", what, pages);
    printRun(ours, pages);
    std::printf("  | tesseract command: defaults ");
    if (peer)
        printRun(*peer, pages);
    else
        std::printf("missing");
    std::printf(", --oem 1 OMP_THREAD_LIMIT=1 ");
    if (peerSame)
        printRun(*peerSame, pages);
    else
        std::printf("missing");
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    const int pageCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
    QTemporaryDir folder;
    std::vector<QByteArray> pages;
    QStringList files;
    for (int number = 1; number <= pageCount; ++number) {
        pages.push_back(scannedPage(number));
        const QString path = folder.filePath(QStringLiteral("page-%1.jpg").arg(number));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(pages.back()) != pages.back().size()) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            return 1;
        }
        files << path;
    }
    std::printf("languages %s, %d worker thread(s) with the languages loaded once each\n", qPrintable(languages()),
        std::max(1, QThread::idealThreadCount() / 2));
    // The first page also loads the languages on its worker: measured apart.
    const Run first = timed(oneAfterAnother({pages.front()}));
    std::printf("first page (loads the languages): %.2f s\n", first.seconds);
    const std::optional<Run> peer = commandRun(files, false);
    const std::optional<Run> peerSame = commandRun(files, true);
    row("one after another", timed(oneAfterAnother(pages)), peer, peerSame, pageCount);
    row("all at once", timed(allAtOnce(pages)), peer, peerSame, pageCount);
    return 0;
}
