// The AI message view per streamed delta, on the real widgets offscreen: a 30,000-character answer
// with about 250 formulas arriving 120 characters at a time, each delta handed to the card as the
// conversation store publishes it (header, reasoning, body, lines, layout, paint), beside the same
// deltas drawn by AIMarkdownView alone. The difference is what the card adds per delta.
//
//   message_view_bench

#include "BenchFigures.h"
#include "ai/panel/AIMessageView.h"
#include "rendering/views/AIMarkdownView.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

QString longAnswer()
{
    // About 250 formulas: one inline per part, a second every third part, a display every fourth.
    QStringList lines;
    qsizetype size = 0;
    for (int i = 0; size < 30'000; ++i) {
        QStringList part {QStringLiteral("## Part %1").arg(i),
            QStringLiteral("The estimate $\\hat{\\beta}_{%1} = \\frac{\\sum x_i y_i}{\\sum x_i^2}$ follows from "
                           "**least squares** [p%2], and the residuals around the fitted line measure its spread%3.")
                .arg(i)
                .arg(i % 40 + 1)
                .arg(i % 3 == 0 ? QStringLiteral(", $\\sigma^{%1}$").arg(i) : QString()),
            QString()};
        if (i % 4 == 0)
            part << QStringLiteral("$$") << QStringLiteral("\\int_0^1 x^{%1} \\, dx = \\frac{1}{%2}").arg(i).arg(i + 1)
                 << QStringLiteral("$$") << QString();
        for (const QString &line : std::as_const(part))
            size += line.size() + 1;
        lines << part;
    }
    return lines.join(u'\n').left(30'000);
}

struct Figures
{
    double p50, p95, max, cpu;
    size_t count;
};

Figures stream(const QString &answer, const std::function<void(const QString &, int)> &draw)
{
    std::vector<double> deltas;
    const double cpuBefore = bench::threadCpuMilliseconds();
    int index = 0;
    for (qsizetype end = 120; end < answer.size() + 120; end += 120) {
        QElapsedTimer timer;
        timer.start();
        draw(answer.left(end), index++);
        deltas.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const double cpu = bench::threadCpuMilliseconds() - cpuBefore;
    std::vector<double> sorted = deltas;
    std::sort(sorted.begin(), sorted.end());
    return {bench::median(deltas), sorted[std::min(sorted.size() - 1, sorted.size() * 95 / 100)], sorted.back(),
        cpu / double(deltas.size()), deltas.size()};
}

void settle(QWidget &widget, int width)
{
    widget.resize(width, widget.heightForWidth(width));
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    widget.repaint();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QString answer = longAnswer();
    const int width = 440;

    // One pass first fills the typeset-formula cache both views share, so neither run pays for it.
    {
        rendering::AIMarkdownView warmUp;
        warmUp.show();
        stream(answer, [&](const QString &text, int) {
            warmUp.setText(text);
            settle(warmUp, width);
        });
    }

    ai::conversations::AIMessage message;
    message.id = QUuid::createUuid();
    message.role = ai::AIRole::assistant;
    message.state = ai::conversations::AIMessageState::Streaming;
    message.connectionName = QStringLiteral("Course GPT");
    message.requestedModel = QStringLiteral("gpt-4o-mini");
    ai::panel::AIMessageView view(message, std::nullopt, QStringLiteral("Thinking"));
    view.show();
    const Figures card = stream(answer, [&](const QString &text, int index) {
        message.text = text;
        view.setMessage(message, std::nullopt, QStringLiteral("Thinking, step %1").arg(index));
        settle(view, width);
    });

    const qsizetype formulas = answer.count(QStringLiteral("$\\hat")) + answer.count(QStringLiteral("$\\sigma"))
        + answer.count(QStringLiteral("$$\n")) / 2;
    rendering::AIMarkdownView alone;
    alone.show();
    const Figures markdown = stream(answer, [&](const QString &text, int) {
        alone.setText(text);
        settle(alone, width);
    });

    std::printf("A %lld-character answer with %lld formulas, %zu deltas of 120 characters, each drawn at %d px\n",
        qlonglong(answer.size()), qlonglong(formulas), card.count, width);
    std::printf("  %-26s p50 %7.2f ms   p95 %7.2f ms   max %7.2f ms   GUI CPU %7.2f ms/delta\n", "AIMessageView (card)",
        card.p50, card.p95, card.max, card.cpu);
    std::printf("  %-26s p50 %7.2f ms   p95 %7.2f ms   max %7.2f ms   GUI CPU %7.2f ms/delta\n", "AIMarkdownView alone",
        markdown.p50, markdown.p95, markdown.max, markdown.cpu);
    std::printf("  (goal: the card's p95 under 16 ms, and close to the answer view's own)\n");
    return 0;
}
