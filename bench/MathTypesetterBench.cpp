// Typesetting time per formula over the corpus of student and AI-answer formulas, against
// katex.renderToString on the same formulas (node tools/katex/bench.mjs, when node and
// tools/katex/node_modules are present), inline and display. Then the keystroke-to-paint cost of a
// note with 50 and 200 formulas: every keystroke typesets all of the note's formulas afresh,
// measures them and paints them into an 800-pixel-wide page.
//
// Usage: math_typesetter_bench [min-seconds]   (build in Release for figures that mean something)

#include "BenchFigures.h"
#include "rendering/AIMathRenderer.h"
#include "rendering/FormulaImage.h"
#include "rendering/MathTypesetter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace rendering;
using namespace rendering::MathTypesetter;

namespace {

using bench::median;

// One formula per line, kept untrimmed; blank lines and those starting with # are skipped. A file
// that cannot be opened gives an empty list, on which main stops with an error before anything
// divides by the number of formulas.
QStringList loadCorpus()
{
    QFile file(QStringLiteral(VARNEL_FORMULA_CORPUS));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList formulas;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty() && !line.startsWith(QLatin1Char('#')))
            formulas.append(line);
    }
    return formulas;
}

QFont benchFont()
{
    QFont font;
    // The second family is the fallback where the first is not installed; with neither, Qt picks a
    // substitute and the figures are not comparable with those from other machines.
    font.setFamilies({QStringLiteral("DejaVu Serif"), QStringLiteral("STIXGeneral")});
    font.setPointSizeF(17);
    return font;
}

// Builds a new parser from the source at every call, so the cost of parsing is part of each time
// measured through it.
MathString typesetOne(const QString &formula, MathStyle style)
{
    Parser parser = Parser::forFormula(formula, benchFont(), Qt::black, style, 2);
    return typeset(parser);
}

// Returns the mean over whole passes, so every formula weighs the same however long it takes. For
// example, 50 passes over 200 formulas in 2 seconds give 200 microseconds. The list must not be
// empty.
double oursMicrosPerFormula(const QStringList &formulas, MathStyle style, double minSeconds)
{
    // An untimed pass first, so that one-time costs such as loading fonts stay out of the figure.
    for (const QString &formula : formulas)
        (void)typesetOne(formula, style);
    QElapsedTimer timer;
    timer.start();
    qint64 rounds = 0;
    qint64 sink = 0;
    // The clock is looked at only between passes, so a run may last longer than minSeconds; at
    // least three passes are made even when it is 0.
    while (timer.nsecsElapsed() < qint64(minSeconds * 1e9) || rounds < 3) {
        for (const QString &formula : formulas)
            sink += typesetOne(formula, style).runs().size();
        ++rounds;
    }
    // Reads the timer again after the last pass, so the time beyond minSeconds is counted together
    // with the formulas typeset in it.
    const double micros = double(timer.nsecsElapsed()) / 1000.0 / double(rounds * formulas.size());
    return sink > 0 ? micros : -1;
}

// {microsPerFormula, errors}, or a negative time when KaTeX cannot run here.
std::pair<double, int> katexMicrosPerFormula(MathStyle style, double minSeconds)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString script = QStringLiteral(VARNEL_SOURCE_DIR "/tools/katex/bench.mjs");
    // Looks for the installed package as well as node, so a checkout without it gives the "not
    // run" row instead of an error.
    if (node.isEmpty() || !QFile::exists(QStringLiteral(VARNEL_SOURCE_DIR "/tools/katex/node_modules/katex")))
        return {-1, 0};
    QProcess process;
    // Hands over the same corpus file, style and minimum time as our own measurement uses.
    process.start(node,
        {script, QStringLiteral(VARNEL_FORMULA_CORPUS),
            style == MathStyle::Display ? QStringLiteral("display") : QStringLiteral("inline"),
            QString::number(minSeconds)});
    // Allows ten minutes. A timeout or a failing script returns the same negative time as a
    // missing node, so the table does not tell them apart.
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        return {-1, 0};
    const QJsonObject result = QJsonDocument::fromJson(process.readAllStandardOutput().trimmed()).object();
    // A missing or non-numeric time becomes -1, which also covers output that is not JSON; a
    // missing error count becomes 0.
    return {
        result.value(QStringLiteral("microsPerFormula")).toDouble(-1), result.value(QStringLiteral("errors")).toInt()};
}

// One keystroke: the note's formulas typeset afresh, measured and painted line by line.
double keystrokeMillis(const QStringList &note, QImage &page)
{
    // Started before the page is cleared, so clearing it and setting up the painter belong to the
    // keystroke.
    QElapsedTimer timer;
    timer.start();
    page.fill(Qt::white);
    QPainter painter(&page);
    qreal y = 0;
    for (const QString &formula : note) {
        // Formulas below the page's lower edge are typeset and measured too, and only their
        // painting is skipped. Long notes therefore keep growing in typesetting cost while the
        // painting is limited by the page.
        const Typeset line = measure(typesetOne(formula, MathStyle::Inline));
        // y is in logical units while height() counts device pixels: 2400 pixels at a ratio of 2
        // make a limit of 1200.
        if (y < page.height() / page.devicePixelRatio())
            line.draw(painter, QPointF(8, y));
        y += line.size.height() + 6;
    }
    painter.end();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Hostile sources an answer may carry, each about 16 KB: nesting as deep as the typesetter allows,
// over and over.
QList<QPair<const char *, QString>> pathologicalFormulas()
{
    // Appends whole units only, so no formula is cut in the middle of its braces. The nested
    // fraction unit has 19 * 9 + 1 + 19 = 191 characters and fits 85 times, which makes 16,235. An
    // empty unit would never end the loop.
    const auto repeated = [](const QString &unit) -> QString {
        QString formula;
        while (formula.size() + unit.size() <= 16 * 1024)
            formula += unit;
        return formula;
    };
    // Puts depth openings before a single x and as many closings after it, so the source stays
    // balanced.
    const auto nested = [](const QString &open, const QString &close, int depth) -> QString {
        return open.repeated(depth) + QStringLiteral("x") + close.repeated(depth);
    };
    return {
        {"nested fractions", repeated(nested(QStringLiteral("\\frac{1}{"), QStringLiteral("}"), 19))},
        {"nested radicals", repeated(nested(QStringLiteral("\\sqrt{"), QStringLiteral("}"), 38))},
        {"nested scripts", repeated(nested(QStringLiteral("x^{"), QStringLiteral("}"), 38))},
        {"nested fences", repeated(nested(QStringLiteral("\\left( "), QStringLiteral("\\right) "), 19))},
        {"nested matrices",
            repeated(nested(QStringLiteral("\\begin{pmatrix} a & "), QStringLiteral(" \\end{pmatrix}"), 12))},
        {"one long row", repeated(QStringLiteral("\\frac{a}{b} + \\sqrt{c} - "))},
    };
}

// The longest a formula keeps the GUI thread: typeset and drawn as an answer's display formula.
void pathological()
{
    std::printf("\nHostile formulas of 16 KB drawn as display formulas (goal: each under 100 ms)\n");
    for (const auto &[name, formula] : pathologicalFormulas()) {
        // Three runs each; the median keeps one disturbed run from deciding the figure.
        std::vector<double> samples;
        bool drawn = false;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer timer;
            timer.start();
            const std::optional<FormulaImage> image
                = FormulaImage::draw(formula, benchFont(), Qt::black, MathStyle::Display, 2, nullptr, 1e12);
            samples.push_back(double(timer.nsecsElapsed()) / 1e6);
            // No image, or a null one, is printed as "shown as source", so a short time in such a
            // row is not the time of a drawn formula.
            drawn = image && !image->image.isNull();
        }
        std::printf("  %-18s %7.1f ms  (%s)\n", name, median(samples), drawn ? "drawn" : "shown as source");
    }
    // One answer paragraph of a megabyte: formulas and words, through the answer renderer.
    QString paragraph;
    // Both %1 markers take the value of i, so every formula in the paragraph differs and none can
    // be answered from an earlier identical one. The loop stops at the first length of at least a
    // million characters.
    for (int i = 0; paragraph.size() < 1'000'000; ++i)
        paragraph += QStringLiteral("term $\\frac{x_{%1}^2}{\\sqrt{y + %1}}$ and ").arg(i);
    AIMath::Style style {benchFont(), Qt::black, AIMath::Appearance::Light, 2};
    QElapsedTimer timer;
    timer.start();
    const RichText text = AIMath::renderInline(paragraph, style);
    std::printf("  %-18s %7.1f ms  (%lld characters)\n", "1 MB paragraph", double(timer.nsecsElapsed()) / 1e6,
        qlonglong(text.length()));
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come before the QGuiApplication, which loads the platform plugin as it is
    // constructed. A platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    // Text that is not a number gives 0, which leaves our side with its minimum of three passes.
    const double minSeconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 2.0;
    const QStringList formulas = loadCorpus();
    if (formulas.isEmpty()) {
        std::fprintf(stderr, "no corpus at %s\n", VARNEL_FORMULA_CORPUS);
        return 1;
    }
    std::printf(
        "Typesetting %lld formulas of the corpus, time per formula (lower is better)\n", qlonglong(formulas.size()));
    std::printf("%-8s %14s %22s\n", "style", "MathTypesetter", "katex.renderToString");
    for (const MathStyle style : {MathStyle::Inline, MathStyle::Display}) {
        const double ours = oursMicrosPerFormula(formulas, style, minSeconds);
        const auto [katex, errors] = katexMicrosPerFormula(style, minSeconds);
        const char *name = style == MathStyle::Inline ? "inline" : "display";
        if (katex < 0)
            std::printf("%-8s %11.1f us %22s\n", name, ours, "not run (node or tools/katex missing)");
        else
            std::printf(
                "%-8s %11.1f us %19.1f us   (KaTeX reported %d formulas as errors)\n", name, ours, katex, errors);
    }

    std::printf("\nKeystroke to paint: a note's formulas typeset, measured and painted afresh per keystroke\n");
    // 1600 by 2400 device pixels, which the ratio of 2 set next turns into a page of 800 by 1200
    // logical units.
    QImage page(QSize(800, 1200) * 2, QImage::Format_ARGB32_Premultiplied);
    page.setDevicePixelRatio(2);
    for (const int count : {50, 200}) {
        QStringList note;
        // Steps through the corpus by sevens and wraps round at its end, so even the short note
        // mixes formulas from distant places. With 100 formulas, i = 15 takes number 5.
        for (int i = 0; i < count; ++i)
            note.append(formulas.at((i * 7) % formulas.size()));
        (void)keystrokeMillis(note, page);
        // The samples start after one untimed keystroke on the same note, so first-use costs do
        // not count.
        std::vector<double> samples;
        for (int i = 0; i < 15; ++i)
            samples.push_back(keystrokeMillis(note, page));
        std::printf("%4d formulas: median %.2f ms per keystroke (best %.2f ms)\n", count, median(samples),
            *std::min_element(samples.begin(), samples.end()));
    }
    // Comes last, so the large formulas cannot disturb the figures above through the memory or
    // caches they fill.
    pathological();
    return 0;
}
