// Local retrieval over a 500-page deck: the index build plus the ranking for each of 100
// questions (what page selection does for every question), beside wink-bm25-text-search
// (tools/bm25-peer, run by node) building and searching its own index over the same pages given
// as our tokens, with the same k1 and b. Prints the time per question of both and how many of
// each question's top 12 pages agree (the peer counts the title line's tokens in a page's length
// as well, and keeps four decimals of each term's weight, so a few ranks near ties differ).
//
//   local_retrieval_bench [rounds] [--each]

#include "BenchFigures.h"
#include "ai/grounding/LocalRetriever.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using ai::grounding::LocalRetriever;
using ai::grounding::PageExtract;

namespace {

constexpr int pageCount = 500;
// main gives question q the current page 1 + q * 5, so the last one, q = 99, sits on page 496;
// more questions than this would run past page 500.
constexpr int questionCount = 100;
constexpr int topCount = 12;

// A fixed generator of our own: the standard distributions differ between libraries.
class Random
{
public:
    // Steps the state by an odd constant, wrapping at 64 bits, and mixes a copy of it. All draws
    // share this one sequence, so adding or removing a draw changes every word, page and question
    // drawn after it.
    quint64 next()
    {
        m_state += 0x9E3779B97F4A7C15ull;
        quint64 z = m_state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. n must be positive, since the remainder by zero is undefined; for the
    // small ranges used here the remainder's bias is negligible.
    int below(int n) { return int(next() % quint64(n)); }
    // Keeps the top 53 bits, as many as a double holds exactly, so the result is at least 0 and
    // always below 1.
    double unit() { return double(next() >> 11) / double(1ull << 53); }
    bool chance(double p) { return unit() < p; }

private:
    // The same start in each run, so a given build draws the same deck and questions every time
    // and its figures can be compared.
    quint64 m_state = 20240611;
};

// The words stay in the order they were drawn, and pickWord takes that order as their frequency
// rank.
QStringList vocabulary(Random &random)
{
    static const char *const onsets[] = {"b", "c", "d", "f", "g", "h", "k", "l", "m", "n", "p", "r", "s", "t", "v", "w",
        "z", "br", "cl", "gr", "pr", "st", "tr", "th", "ch", "sh"};
    static const char *const vowels[] = {"a", "e", "i", "o", "u", "io", "ea", "ou"};
    static const char *const codas[] = {"", "", "n", "r", "s", "t", "l", "x", "nd", "rm"};
    QSet<QString> seen;
    QStringList words;
    while (words.size() < 3000) {
        QString word;
        // One to four syllables: one, plus 0 to 2 more, plus another three times in ten.
        const int syllables = 1 + random.below(3) + (random.chance(0.3) ? 1 : 0);
        for (int s = 0; s < syllables; ++s)
            word += QLatin1String(onsets[random.below(std::size(onsets))])
                + QLatin1String(vowels[random.below(std::size(vowels))])
                + QLatin1String(codas[random.below(std::size(codas))]);
        // A word drawn before is dropped and the loop draws again, so the list ends with exactly
        // 3000 different words.
        if (!seen.contains(word)) {
            seen.insert(word);
            words.append(word);
        }
    }
    return words;
}

// Word frequencies fall off steeply, as in real slides: a few words everywhere, most rare.
QString pickWord(Random &random, const QStringList &words)
{
    // The power pushes the index towards the front of the list. With 3000 words, a draw of 0.5
    // gives 3000 * 0.165, index 494, and a draw of 0.1 gives index 7, so about a tenth of all
    // picks fall on the first eight words. The min keeps the index inside the list should rounding
    // reach its size; the list must not be empty.
    QString word = words[std::min(qsizetype(double(words.size()) * std::pow(random.unit(), 2.6)), words.size() - 1)];
    // One draw decides the ending against rising limits, so the order of the tests matters: 10%
    // get s, 4% es, 5% ing, 4% ed and the other 77% stay bare.
    const double ending = random.unit();
    if (ending < 0.10)
        word += QStringLiteral("s");
    else if (ending < 0.14)
        word += QStringLiteral("es");
    else if (ending < 0.19)
        word += QStringLiteral("ing");
    else if (ending < 0.23)
        word += QStringLiteral("ed");
    // Replaces every e of the word, the ending's too, so some tokens hold a letter outside ASCII;
    // a word without an e stays as it is.
    if (random.chance(0.02))
        word.replace(u'e', QChar(0x00E9));
    return word;
}

// Draws from U+4E00 to U+4F2B, where each character is a single UTF-16 unit. The range is narrow
// so that the characters of a question also turn up in the deck.
QString ideographs(Random &random, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QChar(char16_t(0x4E00 + random.below(300)));
    return text;
}

QString slide(Random &random, const QStringList &words)
{
    static const char *const stopWords[] = {"the", "a", "of", "and", "to", "in", "is", "for", "with", "that"};
    QStringList title;
    // n is drawn once, in the loop's initialiser; a draw in the condition would give a new limit
    // at every step. The title gets 2 to 5 words.
    for (int i = 0, n = 2 + random.below(4); i < n; ++i)
        title.append(pickWord(random, words));
    title[0][0] = title[0][0].toUpper();
    QStringList lines {title.join(u' ')};
    for (int line = 0, lines_ = 6 + random.below(7); line < lines_; ++line) {
        QStringList parts {QStringLiteral("\u2022")};
        // 10 to 22 words a line; the stop words put in front of some of them come on top of that
        // count.
        for (int i = 0, n = 10 + random.below(13); i < n; ++i) {
            if (random.chance(0.3))
                parts.append(QLatin1String(stopWords[random.below(std::size(stopWords))]));
            // The word is drawn even when a number then replaces it. Each later test runs only if
            // the earlier ones failed, so about 4% become numbers, 4.8% get a comma and 1.8% get
            // parentheses.
            QString word = pickWord(random, words);
            if (random.chance(0.04))
                word = QString::number(random.below(2000));
            else if (random.chance(0.05))
                word += QStringLiteral(",");
            else if (random.chance(0.02))
                word = QStringLiteral("(") + word + QStringLiteral(")");
            parts.append(word);
        }
        lines.append(parts.join(u' '));
    }
    // About 25 of the 500 slides end with a line of 10 to 29 ideographs without spaces.
    if (random.chance(0.05))
        lines.append(ideographs(random, 10 + random.below(20)));
    return lines.join(u'\n');
}

QList<PageExtract> deck(Random &random, const QStringList &words)
{
    QList<PageExtract> pages;
    for (int page = 1; page <= pageCount; ++page) {
        PageExtract extract;
        // Pages count from 1. The peer receives the same numbers, and main compares the two top
        // lists by them.
        extract.pageIndex = page;
        extract.text = slide(random, words);
        pages.append(extract);
    }
    return pages;
}

QStringList questions(Random &random, const QStringList &words)
{
    QStringList list;
    for (int i = 0; i < questionCount; ++i) {
        QStringList parts {QStringLiteral("What is the")};
        for (int n = 2 + random.below(5); n > 0; --n)
            parts.append(pickWord(random, words));
        // Questions 19, 39, 59, 79 and 99, counted from 0, also ask for two ideographs.
        if (i % 20 == 19)
            parts.append(ideographs(random, 2));
        list.append(parts.join(u' ') + u'?');
    }
    return list;
}

// Keeps the first occurrence of each token in its place, so a word repeated in a question reaches
// the peer once.
QStringList distinct(const QStringList &tokens)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &token : tokens)
        if (!seen.contains(token)) {
            seen.insert(token);
            out.append(token);
        }
    return out;
}

// The peer's input: each page as our tokens, its title line's tokens added once more.
QByteArray peerInput(const QList<PageExtract> &pages, const QStringList &asked)
{
    QJsonArray pageArray;
    for (const PageExtract &extract : pages) {
        // The title is the text up to the first line break, which slide always writes as the
        // page's first line.
        const QString title = extract.text.section(u'\n', 0, 0);
        pageArray.append(QJsonObject {{QStringLiteral("page"), extract.pageIndex},
            {QStringLiteral("tokens"),
                QJsonArray::fromStringList(LocalRetriever::tokenize(extract.text) + LocalRetriever::tokenize(title))}});
    }
    // The questions keep their order, because the peer's times and top lists are matched to ours
    // by position alone.
    QJsonArray questionArray;
    for (const QString &question : asked)
        questionArray.append(QJsonArray::fromStringList(distinct(LocalRetriever::tokenize(question))));
    return QJsonDocument(
        QJsonObject {{QStringLiteral("pages"), pageArray}, {QStringLiteral("questions"), questionArray}})
        .toJson(QJsonDocument::Compact);
}

// An empty missing means the run succeeded. Otherwise it holds the reason, and the two vectors may
// be empty or short, so test it before indexing them.
struct PeerRun
{
    QString missing;
    std::vector<double> millis;
    std::vector<QList<int>> top;
};

PeerRun runPeer(const QByteArray &input, int rounds)
{
    PeerRun run;
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) {
        run.missing = QStringLiteral("node is not installed");
        return run;
    }
    if (!QFile::exists(QStringLiteral(VARNEL_SOURCE_DIR "/tools/bm25-peer/node_modules/wink-bm25-text-search"))) {
        run.missing = QStringLiteral("run (cd tools/bm25-peer && npm ci) first");
        return run;
    }
    // Deletes the folder and the input when runPeer returns, so it has to live until node has
    // finished.
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("deck.json")));
    // QFile buffers its writes, so a full disk may show only at the flush; without it node could
    // be given a truncated deck.
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(input) != input.size() || !file.flush()) {
        run.missing = QStringLiteral("could not write its input");
        return run;
    }
    file.close();
    QProcess process;
    process.start(node,
        {QStringLiteral(VARNEL_SOURCE_DIR "/tools/bm25-peer/bench.mjs"), file.fileName(), QString::number(rounds)});
    // Waits up to 30 minutes. The wait also fails when node could not be started, in which case
    // the error text may be empty.
    if (!process.waitForFinished(1800000) || process.exitCode() != 0) {
        run.missing = QStringLiteral("node failed: ") + QString::fromUtf8(process.readAllStandardError().left(400));
        return run;
    }
    // Output that is not valid JSON becomes an empty object here, leaves both vectors empty and is
    // caught by the size check below.
    const QJsonObject result = QJsonDocument::fromJson(process.readAllStandardOutput().trimmed()).object();
    for (const QJsonValue &value : result.value(QStringLiteral("millisPerQuestion")).toArray())
        run.millis.push_back(value.toDouble());
    for (const QJsonValue &pages : result.value(QStringLiteral("top")).toArray()) {
        QList<int> list;
        for (const QJsonValue &page : pages.toArray())
            list.append(page.toInt());
        run.top.push_back(list);
    }
    // main indexes both vectors by question without further checks, so each needs one entry per
    // question. A top list itself may hold fewer than 12 pages.
    if (run.millis.size() != size_t(questionCount) || run.top.size() != size_t(questionCount))
        run.missing = QStringLiteral("its answer was incomplete");
    return run;
}

// Stopping at the first score that is not positive relies on the ranking being sorted best first.
// A question that matches only seven pages gives a list of seven.
QList<int> ourTop(const QList<LocalRetriever::Scored> &ranked)
{
    QList<int> pages;
    for (const LocalRetriever::Scored &scored : ranked) {
        if (pages.size() == topCount || scored.score <= 0.0)
            break;
        pages.append(scored.page);
    }
    return pages;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // Only the first argument is read as the number of rounds. Text there, such as --each,
    // converts to 0 and is raised to 1.
    const int rounds = std::max(1, arguments.size() > 1 ? arguments[1].toInt() : 5);
    const bool each = arguments.contains(QStringLiteral("--each"));

    // The three calls share one generator, so their order is part of what fixes the deck and the
    // questions.
    Random random;
    const QStringList words = vocabulary(random);
    const QList<PageExtract> pages = deck(random, words);
    const QStringList asked = questions(random, words);
    qsizetype characters = 0;
    qsizetype tokens = 0;
    for (const PageExtract &extract : pages) {
        characters += extract.text.size();
        tokens += LocalRetriever::tokenize(extract.text).size();
    }
    std::printf("deck: %d pages, %lld characters, %lld tokens; %d questions, %d rounds\n", pageCount,
        static_cast<long long>(characters), static_cast<long long>(tokens), questionCount, rounds);

    // As page selection does: a new index for every question, ranked with the current page.
    std::vector<QList<int>> top(static_cast<size_t>(questionCount));
    std::vector<std::vector<double>> samples(static_cast<size_t>(questionCount));
    // Adds up the result sizes so that the timed work has a visible use and cannot be optimised
    // away; it also decides the exit code.
    qsizetype sink = 0;
    const double cpuBefore = bench::threadCpuMilliseconds();
    QElapsedTimer total;
    total.start();
    // Runs rounds + 1 passes, of which pass 0 gives no samples.
    for (int round = 0; round <= rounds; ++round) {
        for (int q = 0; q < questionCount; ++q) {
            QElapsedTimer timer;
            timer.start();
            LocalRetriever retriever;
            retriever.init(pages);
            const QList<LocalRetriever::Scored> ranked = retriever.rank(asked[q], 1 + q * 5);
            const double millis = double(timer.nsecsElapsed()) / 1e6;
            sink += ranked.size();
            // Pass 0 ranks once more without a current page, because the peer is not told of one
            // and the lists must be comparable. That extra ranking is outside millis but inside
            // the wall and CPU totals.
            if (round > 0) // the first round warms the caches, as the peer's first round warms its JIT
                samples[size_t(q)].push_back(millis);
            else
                top[size_t(q)] = ourTop(retriever.rank(asked[q]));
        }
    }
    const double cpuMillis = bench::threadCpuMilliseconds() - cpuBefore;
    const double wallMillis = double(total.nsecsElapsed()) / 1e6;
    // Takes each question's median over the rounds first, so the median and p99 printed later
    // describe the spread between questions, not between rounds.
    std::vector<double> ours;
    for (const std::vector<double> &one : samples)
        ours.push_back(bench::median(one));

    // Starts node only after our own timing has ended, so the two do not compete for the
    // processor.
    const PeerRun peer = runPeer(peerInput(pages, asked), rounds);

    // The totals include the warm-up pass: with 5 rounds they cover 600 questions, not 500.
    const double timedQuestions = double((rounds + 1) * questionCount);
    std::printf("LocalRetriever build + rank per question: median %.2f ms, p99 %.2f ms (mean wall %.2f ms, "
                "thread CPU %.2f ms)\n",
        bench::median(ours), bench::percentile99(ours), wallMillis / timedQuestions, cpuMillis / timedQuestions);
    if (!peer.missing.isEmpty()) {
        std::printf("wink-bm25-text-search 3.1.2: peer missing (%s)\n", qPrintable(peer.missing));
        return sink > 0 ? 0 : 1;
    }
    std::printf("wink-bm25-text-search 3.1.2 build + search per question: median %.2f ms, p99 %.2f ms\n",
        bench::median(peer.millis), bench::percentile99(peer.millis));

    int agreeing = 0;
    int full = 0;
    int fewest = topCount;
    for (int q = 0; q < questionCount; ++q) {
        const QList<int> &mine = top[size_t(q)];
        const QList<int> &theirs = peer.top[size_t(q)];
        int shared = 0;
        for (int page : mine)
            shared += theirs.contains(page) ? 1 : 0;
        // The longer list sets the goal: with 7 pages of ours, 9 of the peer's and 7 shared, the
        // question does not count as full agreement. Two empty lists do.
        const int wanted = int(std::max(mine.size(), theirs.size()));
        agreeing += shared;
        full += shared == wanted ? 1 : 0;
        // Questions where both lists are short are left out, since one that matches three pages
        // could never share more than three. If no list reaches 12, the lowest stays at 12.
        if (wanted == topCount)
            fewest = std::min(fewest, shared);
        if (each)
            std::printf("  question %3d: ours %.2f ms, peer %.2f ms, top %d agree (ours %lld, peer %lld pages)\n",
                q + 1, ours[size_t(q)], peer.millis[size_t(q)], shared, static_cast<long long>(mine.size()),
                static_cast<long long>(theirs.size()));
    }
    std::printf("top %d agreement: %.2f pages on average, all agree for %d of %d questions, lowest %d of %d\n",
        topCount, double(agreeing) / questionCount, full, questionCount, fewest, topCount);
    // Below 1 means that ours is faster.
    std::printf("per question, ours / peer: %.2f\n", bench::median(ours) / bench::median(peer.millis));
    return sink > 0 ? 0 : 1;
}
