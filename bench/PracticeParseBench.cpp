// The practice parser on one long reply: PracticeParser::parse on a 2 MB practice-set answer
// (prose, a fenced block with a language tag, about 1,400 questions with braces, escaped quotes and
// non-ASCII text in their strings), as finishing a message does it once per answer; beside it,
// node's JSON.parse of the same object (the candidate the parser decodes), from one run.
// Goal: under 100 ms.
//
//   practice_parse_bench [rounds]

#include "BenchFigures.h"
#include "ai/practice/PracticeParser.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>

#include <cstdio>
#include <vector>

using ai::practice::ExpectedPractice;
using ai::practice::PracticeParser;

namespace {

QString item(int n)
{
    const QString filler = QStringLiteral("Quicksort partitions around a pivot {p} and recurses \\\"twice\\\" — "
                                          "über-fast on average, O(n²) at worst. ")
                               .repeated(6);
    if (n % 4 == 3)
        return QStringLiteral(R"({"id":"q%1","type":"short","question":"Why %2?","referenceAnswer":"%2",)"
                              R"("hint":"Think {of} halves.","explanation":"%2","citations":["[p%3]","p%4"]})")
            .arg(QString::number(n), filler, QString::number(n % 40 + 1), QString::number(n % 55 + 1));
    return QStringLiteral(R"({"id":"q%1","type":"mcq","question":"Which %2?","options":["%2 a","%2 b","%2 c","%2 d"],)"
                          R"("answerIndex":%3,"explanation":"%2","citations":["p%4"]})")
        .arg(QString::number(n), filler.left(180), QString::number(n % 4), QString::number(n % 40 + 1));
}

// About `bytes` of UTF-8: prose, then the set in a fenced block with a language tag, then prose.
QString reply(qsizetype bytes, QString &object)
{
    QStringList items;
    qsizetype size = 0;
    for (int n = 0; size < bytes; ++n) {
        items.append(item(n));
        size += items.last().toUtf8().size() + 1;
    }
    object = QStringLiteral("{\"items\":[") + items.join(u',') + QStringLiteral("]}");
    return QStringLiteral("Here is your practice set on sorting {as asked}:\n\n```json\n") + object
        + QStringLiteral("\n```\n\nGood luck — cite [p3] when unsure.");
}

QSet<QString> allowedMarkers()
{
    QSet<QString> markers;
    for (int page = 1; page <= 40; ++page)
        markers.insert(u'p' + QString::number(page));
    return markers;
}

// node's JSON.parse over the same object, `rounds` times in one process; the median in ms.
std::optional<double> nodeMedian(const QString &object, int rounds)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty())
        return std::nullopt;
    QTemporaryFile file;
    if (!file.open() || file.write(object.toUtf8()) < 0 || !file.flush())
        return std::nullopt;
    const QString script = QStringLiteral(
        "const fs=require('fs');const text=fs.readFileSync(process.argv[1],'utf8');const t=[];let n=0;"
        "for(let i=0;i<Number(process.argv[2]);i++){const s=process.hrtime.bigint();n+=JSON.parse(text).items.length;"
        "t.push(Number(process.hrtime.bigint()-s)/1e6);}t.sort((a,b)=>a-b);"
        "console.log(JSON.stringify({median:t[Math.floor(t.length/2)],items:n/t.length}));");
    QProcess peer;
    peer.start(node, {QStringLiteral("-e"), script, file.fileName(), QString::number(rounds)});
    if (!peer.waitForFinished(300000) || peer.exitCode() != 0)
        return std::nullopt;
    const QJsonObject figures = QJsonDocument::fromJson(peer.readAllStandardOutput()).object();
    return figures.value(QLatin1String("median")).toDouble();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    QString object;
    const QString answer = reply(2'000'000, object);
    const QSet<QString> markers = allowedMarkers();

    std::vector<double> wall;
    std::vector<double> cpu;
    std::vector<double> extract;
    qsizetype items = 0;
    qint64 dropped = 0;
    double cold = 0;
    for (int round = 0; round <= rounds; ++round) {
        QElapsedTimer timer;
        const double cpuStart = bench::threadCpuMilliseconds();
        timer.start();
        const auto result = PracticeParser::parse(answer, ExpectedPractice::PracticeSet, markers);
        // The first round also pays for the allocator's first pages: shown apart.
        if (round == 0) {
            cold = double(timer.nsecsElapsed()) / 1e6;
            continue;
        }
        wall.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpu.push_back(bench::threadCpuMilliseconds() - cpuStart);
        items = result && result->practice ? result->practice->items.size() : 0;
        dropped = result ? result->droppedItems : 0;
        timer.restart();
        (void)PracticeParser::extractJSON(answer);
        extract.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("reply: %lld bytes UTF-8, %lld questions kept, %lld dropped, %d rounds\n",
        static_cast<long long>(answer.toUtf8().size()), static_cast<long long>(items), static_cast<long long>(dropped),
        rounds);
    std::printf("PracticeParser.parse:   median %8.2f ms  p99 %8.2f ms  thread CPU median %8.2f ms  (goal < 100 ms)\n",
        bench::median(wall), bench::percentile99(wall), bench::median(cpu));
    // A reply in another language puts marked letters beside quotes: the walk then needs the
    // boundaries of the whole reply once.
    QString marked = answer;
    marked.replace(QStringLiteral("?\""), QStringLiteral("\u00E9\""));
    std::vector<double> markedWall;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        (void)PracticeParser::parse(marked, ExpectedPractice::PracticeSet, markers);
        markedWall.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("  with accents by quotes: median %6.2f ms\n", bench::median(markedWall));
    std::printf("  first round (cold):    %8.2f ms\n", cold);
    std::printf("  of which extractJSON:  median %8.2f ms\n", bench::median(extract));
    if (const std::optional<double> peer = nodeMedian(object, rounds))
        std::printf("node JSON.parse:        median %8.2f ms  (same object)\n", *peer);
    else
        std::printf("node JSON.parse:        not available (node missing or failed)\n");
    return items > 0 ? 0 : 1;
}
