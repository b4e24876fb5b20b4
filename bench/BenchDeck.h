#pragma once

// The lecture deck the PDF benchmarks read, written by the tests' PDF writer, and the time
// `pdftotext` takes to read the same file (the peer they print beside their own figures).

#include "support/TestPdf.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>

namespace bench {

// Writes a deck of `pageCount` pages whose page n holds `lines(n)`; says why on failure.
inline bool writeBenchDeck(const QString &path, int pageCount, const std::function<QStringList(int)> &lines)
{
    test::TestPdf::Deck deck;
    for (int page = 1; page <= pageCount; ++page)
        deck.pages << test::TestPdf::DeckPage {lines(page)};
    if (test::TestPdf::writeDeck(path, deck))
        return true;
    std::fprintf(stderr, "could not write the deck\n");
    return false;
}

// A plant-biology lecture of `pageCount` pages: a title, five points and "Page n of N" on each.
inline bool writeLectureDeck(const QString &path, int pageCount)
{
    return writeBenchDeck(path, pageCount, [pageCount](int page) {
        QStringList lines {QStringLiteral("Plant Biology 101 - Lecture deck")};
        for (int line = 1; line <= 5; ++line)
            lines << QStringLiteral("Point %1 of slide %2: water moves from root to leaf by transpiration.")
                         .arg(line)
                         .arg(page);
        lines << QStringLiteral("Page %1 of %2").arg(page).arg(pageCount);
        return lines;
    });
}

// The wall time of `pdftotext <path> -`, process start included; below zero when it is missing or
// fails.
inline double pdftotextMilliseconds(const QString &path)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return -1;
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(tool, {path, QStringLiteral("-")});
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return -1;
    process.readAllStandardOutput();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace bench
