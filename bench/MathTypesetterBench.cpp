// Typesetting time per formula over the corpus of student and AI-answer formulas, against
// katex.renderToString on the same formulas (node tools/katex/bench.mjs, when node and
// tools/katex/node_modules are present), inline and display. Then the keystroke-to-paint cost of a
// note with 50 and 200 formulas: every keystroke typesets all of the note's formulas afresh,
// measures them and paints them into an 800-pixel-wide page.
//
// Usage: math_typesetter_bench [min-seconds]   (build in Release for figures that mean something)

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
    font.setFamilies({QStringLiteral("DejaVu Serif"), QStringLiteral("STIXGeneral")});
    font.setPointSizeF(17);
    return font;
}

MathString typesetOne(const QString &formula, MathStyle style)
{
    Parser parser = Parser::forFormula(formula, benchFont(), Qt::black, style, 2);
    return typeset(parser);
}

double oursMicrosPerFormula(const QStringList &formulas, MathStyle style, double minSeconds)
{
    for (const QString &formula : formulas)
        (void)typesetOne(formula, style);
    QElapsedTimer timer;
    timer.start();
    qint64 rounds = 0;
    qint64 sink = 0;
    while (timer.nsecsElapsed() < qint64(minSeconds * 1e9) || rounds < 3) {
        for (const QString &formula : formulas)
            sink += typesetOne(formula, style).runs().size();
        ++rounds;
    }
    const double micros = double(timer.nsecsElapsed()) / 1000.0 / double(rounds * formulas.size());
    return sink > 0 ? micros : -1;
}

// {microsPerFormula, errors}, or a negative time when KaTeX cannot run here.
std::pair<double, int> katexMicrosPerFormula(MathStyle style, double minSeconds)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString script = QStringLiteral(VARNEL_SOURCE_DIR "/tools/katex/bench.mjs");
    if (node.isEmpty() || !QFile::exists(QStringLiteral(VARNEL_SOURCE_DIR "/tools/katex/node_modules/katex")))
        return {-1, 0};
    QProcess process;
    process.start(node,
        {script, QStringLiteral(VARNEL_FORMULA_CORPUS),
            style == MathStyle::Display ? QStringLiteral("display") : QStringLiteral("inline"),
            QString::number(minSeconds)});
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        return {-1, 0};
    const QJsonObject result = QJsonDocument::fromJson(process.readAllStandardOutput().trimmed()).object();
    return {
        result.value(QStringLiteral("microsPerFormula")).toDouble(-1), result.value(QStringLiteral("errors")).toInt()};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One keystroke: the note's formulas typeset afresh, measured and painted line by line.
double keystrokeMillis(const QStringList &note, QImage &page)
{
    QElapsedTimer timer;
    timer.start();
    page.fill(Qt::white);
    QPainter painter(&page);
    qreal y = 0;
    for (const QString &formula : note) {
        const Typeset line = measure(typesetOne(formula, MathStyle::Inline));
        if (y < page.height() / page.devicePixelRatio())
            line.draw(painter, QPointF(8, y));
        y += line.size.height() + 6;
    }
    painter.end();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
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
    QImage page(QSize(800, 1200) * 2, QImage::Format_ARGB32_Premultiplied);
    page.setDevicePixelRatio(2);
    for (const int count : {50, 200}) {
        QStringList note;
        for (int i = 0; i < count; ++i)
            note.append(formulas.at((i * 7) % formulas.size()));
        (void)keystrokeMillis(note, page);
        std::vector<double> samples;
        for (int i = 0; i < 15; ++i)
            samples.push_back(keystrokeMillis(note, page));
        std::printf("%4d formulas: median %.2f ms per keystroke (best %.2f ms)\n", count, median(samples),
            *std::min_element(samples.begin(), samples.end()));
    }
    return 0;
}
