// Citation checking of one long answer: CitationValidator::validate with the support rating on a
// 1 MiB answer (prose, about 12,000 markers of every kind, some code) against a 40-page pack, as
// finishing a message does it once per answer; then 100,000 ranges over the whole deck.
//
//   citation_validation_bench [rounds]

#include "BenchFigures.h"
#include "ai/grounding/CitationValidator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>
#include <vector>

using namespace ai::grounding;

namespace {

// Builds a source pack and a long answer from a fixed word list, then times the validator on them,
// and after that on a second text made of one repeated range. Nothing is random: seeds and
// remainders choose words, markers and code blocks, so every run checks identical input. Each part
// reports the median and 99th percentile of wall time beside the mean CPU time of this thread.
const QStringList kWords {u"membrane"_qs, u"gradient"_qs, u"transport"_qs, u"protein"_qs, u"channel"_qs, u"energy"_qs,
    u"cell"_qs, u"diffusion"_qs, u"osmosis"_qs, u"pump"_qs, u"sodium"_qs, u"potassium"_qs, u"receptor"_qs, u"signal"_qs,
    u"enzyme"_qs, u"substrate"_qs, u"binding"_qs, u"site"_qs, u"rate"_qs, u"equilibrium"_qs, u"the"_qs, u"and"_qs,
    u"of"_qs, u"across"_qs, u"with"_qs};

// Steps through the 25 words by 13, which shares no factor with 25, so a word returns only after
// 25 steps. Seed 0 with length 3 gives "membrane signal gradient 10". The number at the end lies
// between 10 and 99.
QString sentence(int seed, int length)
{
    QStringList words;
    for (int i = 0; i < length; ++i)
        words.append(kWords[(seed * 7 + i * 13) % kWords.size()]);
    words.append(QString::number(10 + seed % 90));
    return words.join(u' ');
}

// Of pages 1 to 60, those divisible by three are left out, which leaves 40 pages; with the note
// the pack has 41 chunks.
SourcePack benchPack()
{
    SourcePack pack;
    for (int page = 1; page <= 60; ++page) {
        if (page % 3 == 0)
            continue; // pages the question did not send
        QString text;
        for (int s = 0; s < 25; ++s)
            text += sentence(page * 31 + s, 14) + u". ";
        SourceRef ref;
        ref.lernitID = 1;
        ref.locator = SourceLocator::page(page);
        pack.chunks.append(SourceChunk::make(
            u'p' + QString::number(page), ref, u"Page"_qs, text, ExtractionMethod::TextLayer, ExtractionQuality::Good));
    }
    SourceRef note;
    note.locator = SourceLocator::note();
    pack.chunks.append(SourceChunk::make(
        u"note"_qs, note, u"Note"_qs, sentence(5, 20), ExtractionMethod::TextLayer, ExtractionQuality::Good));
    return pack;
}

// Adds sentences until the answer has at least size UTF-16 units. markers goes up by one per
// sentence, so "[p14, note]" counts once and the markers inside code are not counted; the caller
// has to start it at zero.
QString benchAnswer(qsizetype size, int &markers)
{
    // A mix of outcomes: p4 is in the pack, p3 is not, p7-11 spans the absent page 9, p99 lies
    // past the last page, and one range uses an en dash.
    const QStringList cited {u" [p4]"_qs, u" [p7-11]"_qs, u" [p3]"_qs, u" [p14, note]"_qs, u" [p20\u201324]"_qs,
        u" [p99]"_qs, u" [c9]"_qs, u" [p1-999999]"_qs};
    QString answer;
    // The extra 200 units leave room for the last sentence, which runs past size.
    answer.reserve(size + 200);
    int s = 0;
    while (answer.size() < size) {
        answer += sentence(s, 6 + s % 9) + cited[s % cited.size()] + u". ";
        ++markers;
        // After every 40th sentence come a fenced block and an inline span that contain
        // marker-like text, which the validator meets as code rather than prose.
        if (s % 40 == 39)
            answer += u"\n\n```cpp\nauto  x = table[p4] ,  y;\n```\nSee `arr[p9]` too.\n\n"_qs;
        ++s;
    }
    return answer;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10;
    const SourcePack pack = benchPack();
    int markers = 0;
    const QString answer = benchAnswer(1 << 20, markers); // 1 MiB of text as UTF-8
    std::vector<double> wall;
    const double cpuStart = bench::threadCpuMilliseconds();
    // Declared outside the loop so that the last round's result can be printed. From the second
    // round on, releasing the previous result is part of the measured time.
    CitationValidator::Checked checked;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        checked = CitationValidator::validate(answer, &pack, CitationValidator::Support::Rate);
        wall.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    // The mean over the whole loop, including the small cost of the timers, unlike the per-round
    // wall times.
    const double cpu = (bench::threadCpuMilliseconds() - cpuStart) / rounds;
    std::printf("answer: %lld UTF-16 units (%lld bytes), %d markers; pack: %lld chunks\n", qlonglong(answer.size()),
        qlonglong(answer.size() * 2), markers, qlonglong(pack.chunks.size()));
    std::printf("result: %lld citations, %lld tokens removed, %lld units of checked text\n",
        qlonglong(checked.citations.size()), qlonglong(checked.removedCount), qlonglong(checked.text.size()));
    std::printf("CitationValidator.validate (support rated), %d rounds: median %.2f ms, p99 %.2f ms, CPU %.2f ms\n",
        rounds, bench::median(wall), bench::percentile99(wall), cpu);

    // The hostile shape: 100,000 ranges over the whole deck, each narrowed to the stretches sent.
    QString wide;
    // The range's end does not fit into 32 bits, and its width is far beyond the 60 pages, so work
    // per page named would never finish in reasonable time.
    for (int i = 0; i < 100000; ++i)
        wide += u"Ions move [p1-999999999999]. "_qs;
    std::vector<double> wideWall;
    const double wideCpuStart = bench::threadCpuMilliseconds();
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        // Reuses checked, so the units printed below belong to this text and no longer to the
        // answer.
        checked = CitationValidator::validate(wide, &pack, CitationValidator::Support::Rate);
        wideWall.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const double wideCpu = (bench::threadCpuMilliseconds() - wideCpuStart) / rounds;
    std::printf(
        "100,000 whole-deck ranges (%lld units, %lld units checked): median %.2f ms, p99 %.2f ms, CPU %.2f ms\n",
        qlonglong(wide.size()), qlonglong(checked.text.size()), bench::median(wideWall), bench::percentile99(wideWall),
        wideCpu);
    return 0;
}
