// AI answer Markdown: the block parse of a 3,000-line answer holding 300 formulas beside
// markdown-it's parse of the same text (node tools/markdown-it/bench.mjs, when node and
// tools/markdown-it/node_modules are present), then the render cost of each streamed delta of a
// typical answer (parse, readable citations, inline Markdown, formulas from the cache, layout).
//
//   answer_markdown_bench [min-seconds]

#include "BenchFigures.h"
#include "citations/ReadableCitations.h"
#include "rendering/AIMarkdown.h"
#include "rendering/AIMath.h"
#include "rendering/AIMathRenderer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace rendering;

namespace {

using bench::median;

// An answer written like model output: headings, paragraphs with inline formulas and citations,
// bullets, fenced code, display formulas and environments, tables and quotes.
QString answer(int lines, int formulas)
{
    // made counts the formulas written so far and section counts the blocks. With 3,000 lines and
    // 300 formulas, every is 10; the inner max keeps a formula count of 0 from dividing by zero.
    QStringList out;
    int made = 0;
    int section = 0;
    const int every = std::max(1, lines / std::max(1, formulas));
    // One formula whenever the answer has fallen behind an even spread of them.
    const auto due = [&] { return made < formulas && qsizetype(made) * every <= out.size(); };
    // Counts the formula as it builds it, so due() must be asked first. Both places of %1 take the
    // same number, and the result holds no further % marker, which lets a caller go on to fill %2.
    const auto formula = [&](int i) {
        ++made;
        return QStringLiteral("\\frac{a_{%1}}{b^2} + \\sqrt{x_%1}").arg(i);
    };
    while (out.size() < lines) {
        // The switch sees the old value and the bodies the raised one, so the first heading is
        // Part 1 and the paragraph after it uses 2. With every at 10, that paragraph at 2 lines
        // takes a formula (0 <= 2), the list at 5 lines does not (10 > 5), and the next one falls
        // in case 6 at 21 lines.
        switch (section++ % 8) {
        case 0:
            out << QStringLiteral("## Part %1: what the slides say").arg(section) << QString();
            break;
        case 1:
            out << (due()
                    ? QStringLiteral("The estimate $%1$ follows from **the model** and *its* assumptions [p%2, p4-6].")
                          .arg(formula(section))
                          .arg(section % 40)
                    : QStringLiteral("This paragraph explains the idea in plain words with `code` and a "
                                     "[link](https://example.org/%1).")
                          .arg(section))
                << QStringLiteral("It goes on over a second line that costs $5 and $10 in the example.") << QString();
            break;
        case 2:
            out << (due() ? QStringLiteral("- first point with \\(%1\\) in it").arg(formula(section))
                          : QStringLiteral("- first point in plain words"))
                << QStringLiteral("  - nested detail") << QStringLiteral("1. numbered step") << QString();
            break;
        case 3:
            if (due())
                out << QStringLiteral("$$") << formula(section) << QStringLiteral("$$") << QString();
            else
                out << QStringLiteral("> A quoted remark about the slides.") << QString();
            break;
        case 4:
            out << QStringLiteral("```python") << QStringLiteral("def f(x):") << QStringLiteral("    return x * 2")
                << QStringLiteral("```") << QString();
            break;
        case 5:
            out << QStringLiteral("| term | meaning |") << QStringLiteral("|---|---|")
                << QStringLiteral("| bias | expected error |") << QStringLiteral("| variance | spread |") << QString();
            break;
        // This formula is fixed text that does not come from formula(), so it is counted by hand.
        // When none is due the case adds no line, and the loop still ends because the other cases
        // add some.
        case 6:
            if (due()) {
                ++made;
                out << QStringLiteral("\\begin{aligned}") << QStringLiteral("a &= b + c \\\\")
                    << QStringLiteral("d &= e") << QStringLiteral("\\end{aligned}") << QString();
            }
            break;
        default:
            out << QStringLiteral("Beyond the slides: a general remark that is not in the deck.") << QString();
            break;
        }
    }
    // The last block can run past the requested length; cutting it gives the exact line count,
    // though the text may then end inside a block.
    out.resize(lines);
    return out.join(u'\n');
}

// Counts what the parser finds, not what answer() set out to write: one for each display block,
// and one for each non-text segment in the text of the other blocks.
int countFormulas(const QString &text)
{
    int count = 0;
    for (const AIMarkdown::Block &block : AIMarkdown::parse(text)) {
        if (block.kind == AIMarkdown::Block::Kind::Math)
            ++count;
        else
            for (const AIMath::Segment &s : AIMath::segments(block.text))
                count += s.kind != AIMath::Segment::Kind::Text ? 1 : 0;
    }
    return count;
}

// Sorts its own copy, so the caller's order stays. The index is p times the count, cut down to a
// whole number and held to the last element: of 200 values, 0.95 picks index 190 and 1.0 picks
// index 199, the maximum. Needs at least one value.
double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(double(values.size()) * p))];
}

double ourParseMillis(const QString &text, double minSeconds)
{
    std::vector<double> times;
    QElapsedTimer total;
    total.start();
    qsizetype sink = 0;
    // Goes on until the time is used up and there are at least five samples, so a minimum of zero
    // still gives a median.
    while (total.nsecsElapsed() < qint64(minSeconds * 1e9) || times.size() < 5) {
        QElapsedTimer one;
        one.start();
        // The block list is a temporary destroyed at the end of this statement, so freeing it is
        // part of the measured time. Summing the sizes keeps the result in use.
        sink += AIMarkdown::parse(text).size();
        times.push_back(double(one.nsecsElapsed()) / 1e6);
    }
    return sink > 0 ? median(times) : -1;
}

// Gives the milliseconds per parse reported by the script, or -1 for every way of not getting a
// figure, which the caller prints as not run.
double markdownItMillis(const QString &file, double minSeconds)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()
        || !QFile::exists(QStringLiteral(VARNEL_SOURCE_DIR "/tools/markdown-it/node_modules/markdown-it")))
        return -1;
    QProcess process;
    process.start(
        node, {QStringLiteral(VARNEL_SOURCE_DIR "/tools/markdown-it/bench.mjs"), file, QString::number(minSeconds)});
    // Waits up to ten minutes. A process that never started also ends here, since the wait then
    // returns false.
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        return -1;
    const QJsonObject result = QJsonDocument::fromJson(process.readAllStandardOutput().trimmed()).object();
    // Output that is not JSON gives an empty object, so a missing figure also becomes -1.
    return result.value(QStringLiteral("millisPerParse")).toDouble(-1);
}

// What the answer view does for one draw: parse, then every block through the cache; only blocks
// that are new since the last draw are laid out again (the view keeps the others' widgets).
void renderAnswer(const QString &text, const AIMath::Style &style, QSet<QString> &shown)
{
    QSet<QString> now;
    for (const AIMarkdown::Block &block : AIMarkdown::parse(text)) {
        const QString id = block.id();
        // Recorded before the skip, so that a block already shown is still known at the next draw.
        now.insert(id);
        if (shown.contains(id))
            continue;
        QList<RichText> parts;
        // Display formulas skip the citation step, each table cell is laid out on its own, and
        // code blocks add no part, so their layout is not in the figure.
        if (block.kind == AIMarkdown::Block::Kind::Math)
            parts.append(AIMath::cachedDisplay(AIMath::wrappedDisplay(block.text), style));
        else if (block.kind == AIMarkdown::Block::Kind::Table)
            for (const QStringList &row : block.rows)
                for (const QString &cell : row)
                    parts.append(AIMath::cachedInline(citations::readableCitations(cell), style));
        else if (block.kind != AIMarkdown::Block::Kind::Code)
            parts.append(AIMath::cachedInline(citations::readableCitations(block.text), style));
        for (const RichText &rich : parts)
            AIMath::measure(rich, style.font, 600.0);
    }
    // Replaces the set instead of adding to it: a block that is gone from this draw is laid out
    // again if it comes back.
    shown = now;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the application object, which picks its platform when built. A platform
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const double minSeconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 2.0;

    const QString text = answer(3000, 300);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("answer.md"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0)
        return 1;
    // Closing flushes the buffered text, so the node process reads the whole file.
    out.close();

    // The text has no closing line feed, so the line count is one more than the line feeds.
    std::printf("Block parse of a %lld-line answer (%lld KB, %d formulas), median time per parse\n",
        qlonglong(text.count(u'\n') + 1), qlonglong(text.toUtf8().size() / 1024), countFormulas(text));
    const double ours = ourParseMillis(text, minSeconds);
    const double peer = markdownItMillis(file, minSeconds);
    std::printf("%22s %22s\n", "AIMarkdown::parse", "markdown-it parse");
    if (peer < 0)
        std::printf("%19.3f ms %22s\n", ours, "not run (node or tools/markdown-it missing)");
    else
        std::printf("%19.3f ms %19.3f ms   (ours / markdown-it = %.2f)\n", ours, peer, ours / peer);

    // A typical answer streamed in deltas of about 40 characters, each one drawn again whole.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(17);
    const AIMath::Style style {font, QColor(20, 20, 30), AIMath::Appearance::Light, 2};
    const QString streamed = answer(160, 16);
    // Starts the stream with an empty cache, so the timed deltas include filling it.
    AIMath::clearCache();
    std::vector<double> deltas;
    QSet<QString> shown;
    // The bound lets the last step reach or pass the end, where left() returns the whole text: 100
    // characters are drawn at 40, 80 and 120, and 80 characters at 40 and 80, with no second draw
    // of the full text.
    for (qsizetype end = 40; end < streamed.size() + 40; end += 40) {
        QElapsedTimer timer;
        timer.start();
        // Each draw parses the whole text so far, while shown carries over from the draw before to
        // limit the layout to new blocks.
        renderAnswer(streamed.left(end), style, shown);
        deltas.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("\nRender per streamed delta of a %lld-character answer (%zu deltas of 40 characters)\n",
        qlonglong(streamed.size()), deltas.size());
    std::printf("  p50 %.2f ms   p95 %.2f ms   max %.2f ms   (goal: p95 under 16 ms)\n", percentile(deltas, 0.5),
        percentile(deltas, 0.95), percentile(deltas, 1.0));
    // The goal is only printed; missing it does not change the exit code.
    return 0;
}
