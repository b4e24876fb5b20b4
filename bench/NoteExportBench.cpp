// The study note's PDF export and its handwriting format. Exports a 200,000-character note with a
// full-page drawing (goal: under 2 s) and prints the time, the PDF's size and pages and the peak
// memory; then encodes and decodes a drawing of 10,000 strokes. When pdftotext is installed it also
// prints how long poppler takes to read the same PDF back, beside our export time.
//
// Usage: note_export_bench [rounds]   (build in Release for figures that mean something)

#include "BenchFigures.h"
#include "core/Graphemes.h"
#include "notes/NoteDrawing.h"
#include "notes/StudyNotePDF.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

using namespace notes;

namespace {

using bench::median;

// The kernel keeps this figure as a high-water mark for the whole process, in kilobytes on Linux.
// It never falls when memory is freed, so the difference between two readings shows only growth
// past the earlier peak.
long peakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Cycles through ten words, some with accents, symbols or a formula, until the text is 64 UTF-16
// units longer than asked, then cuts it back by graphemes, so the cut never splits a character.
QString longNote(qsizetype characters)
{
    const QStringList words = {QStringLiteral("eigenvalue"), QStringLiteral("matrix"), QStringLiteral("Überblick"),
        QStringLiteral("σ²"), QStringLiteral("trace"), QStringLiteral("$x_i$"), QStringLiteral("déterminant"),
        QStringLiteral("basis"), QStringLiteral("kernel"), QStringLiteral("— note")};
    QString note;
    note.reserve(characters + 32);
    int i = 0;
    while (note.size() < characters + 64) {
        note += words[i % words.size()];
        // Every 37th word ends a paragraph. As 37 is not a multiple of the ten words, paragraphs
        // start differently: the first with word 0, the second with word 37 % 10 = 7, "basis".
        note += (i % 37 == 36) ? QStringLiteral("\n\n") : QStringLiteral(" ");
        ++i;
    }
    return core::graphemePrefix(note, characters);
}

// Draws one zigzag stroke per row, x running evenly from 10 to 490 and y alternating by 6.
// pointsPerRow must be at least 2, because the x step divides by pointsPerRow - 1. With 60 rows
// the last stroke lies between y = 600 and 606.
NoteDrawing fullPage(int rows, int pointsPerRow)
{
    NoteDrawing drawing;
    for (int row = 0; row < rows; ++row) {
        InkStroke stroke;
        for (int i = 0; i < pointsPerRow; ++i) {
            // The third value climbs from 0.3 to 1.0 over five points and starts again, so
            // neighbouring points differ in it.
            stroke.points.append({float(10 + 480.0 * i / (pointsPerRow - 1)), float(10 + row * 10 + (i % 2) * 6),
                float(0.3 + 0.7 * (i % 5) / 4)});
        }
        drawing.addStroke(stroke);
    }
    return drawing;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt reads this variable when the application object is constructed, so it has to be set
    // first. A platform chosen by the caller is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication application(argc, argv);
    // atoi gives 0 for text that is not a number; the floor of 1 keeps the timing lists from being
    // empty for the median and min_element below.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QTemporaryDir folder;

    const QString note = longNote(200000);
    const NoteDrawing drawing = fullPage(60, 200);
    std::printf("note: %lld characters (%lld UTF-16 units); drawing: %lld strokes over %.0f x %.0f points\n",
        static_cast<long long>(core::graphemeCount(note)), static_cast<long long>(note.size()),
        static_cast<long long>(drawing.strokeCount()), drawing.bounds().width(), drawing.bounds().height());

    // Read once the note and drawing exist, so their memory counts in the baseline and not as
    // export growth.
    const long before = peakKilobytes();
    std::vector<double> times;
    QString last;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        const auto exported = StudyNotePDF::exportNote(
            QStringLiteral("Linear Algebra"), note, drawing, QDateTime::currentDateTime(), folder.path());
        times.push_back(timer.nsecsElapsed() / 1e6);
        if (!exported) {
            std::printf("export failed: %s\n", qPrintable(exported.error().message()));
            return 1;
        }
        last = exported.value();
    }
    const long after = peakKilobytes();
    std::printf("export: median %.0f ms, best %.0f ms over %d rounds (goal < 2000 ms); PDF %lld bytes\n", median(times),
        *std::min_element(times.begin(), times.end()), rounds, static_cast<long long>(QFile(last).size()));
    std::printf("peak memory: %.1f MB before, %.1f MB after the exports (+%.1f MB)\n", before / 1024.0, after / 1024.0,
        (after - before) / 1024.0);

    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (!pdftotext.isEmpty()) {
        QElapsedTimer timer;
        timer.start();
        QProcess process;
        // The "-" sends the text to standard output. The time includes starting the process,
        // unlike the in-process export beside it.
        process.start(pdftotext, {last, QStringLiteral("-")});
        process.waitForFinished(120000);
        const QByteArray text = process.readAllStandardOutput();
        std::printf("beside: pdftotext reads it back in %.0f ms (%lld bytes of text); our export %.0f ms\n",
            timer.nsecsElapsed() / 1e6, static_cast<long long>(text.size()), median(times));
    } else {
        std::printf("beside: pdftotext not installed (poppler-utils); no peer figure\n");
    }

    // 500,000 points in all; the rows run down to about y = 100,000, far beyond a page, since this
    // drawing is only encoded and decoded.
    const NoteDrawing strokes = fullPage(10000, 50);
    std::vector<double> encodes, decodes;
    QByteArray bytes;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        bytes = strokes.encode();
        encodes.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        const auto decoded = NoteDrawing::decode(bytes);
        decodes.push_back(timer.nsecsElapsed() / 1e6);
        // Only the stroke count is compared, not the points, and after the clock is read, so the
        // check adds nothing to the decode time.
        if (!decoded || decoded.value().strokeCount() != 10000) {
            std::printf("decode failed\n");
            return 1;
        }
    }
    std::printf("10,000 strokes of 50 points: %lld bytes; encode median %.1f ms, decode median %.1f ms\n",
        static_cast<long long>(bytes.size()), median(encodes), median(decodes));
    return 0;
}
