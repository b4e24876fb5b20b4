// The answer and note widgets on the real views, offscreen: each streamed delta of an answer drawn
// by AIMarkdownView (parse, block views built or kept, layout, paint), and keystroke-to-paint in
// FormulaTextView for a note full of formulas (the whole note rendered again, then painted).
//
//   answer_views_bench

#include "rendering/views/AIMarkdownView.h"
#include "rendering/views/FormulaTextView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace rendering;

namespace {

// Sorts its own copy and takes the value at index size times p, cut to a whole number: for 120
// values and p 0.95 that is index 114, the 115th smallest. With p 1.0 the index equals the size
// and is held to the last value, the maximum. The list must not be empty.
double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(double(values.size()) * p))];
}

QString typicalAnswer()
{
    QStringList lines;
    for (int i = 0; i < 12; ++i) {
        // One arg() call fills both %1 marks, so section 3 estimates beta 3 and cites p3. The lone
        // dollar sign of the price has no partner and opens no formula.
        lines << QStringLiteral("## Step %1").arg(i)
              << QStringLiteral("The estimate $\\hat{\\beta}_{%1} = \\frac{\\sum x_i y_i}{\\sum x_i^2}$ follows from "
                                "**least squares** [p%1, p4-6], and costs $5 to compute.")
                     .arg(i)
              << QString() << QStringLiteral("- first point with \\(\\sigma^2\\)")
              << QStringLiteral("- second point, plain") << QString();
        // Sections 0, 3, 6 and 9 get a display formula and sections 1, 5 and 9 a table, so section
        // 9 carries both.
        if (i % 3 == 0)
            lines << QStringLiteral("$$") << QStringLiteral("\\int_0^1 x^{%1} \\, dx = \\frac{1}{%2}").arg(i).arg(i + 1)
                  << QStringLiteral("$$");
        if (i % 4 == 1)
            lines << QStringLiteral("| a | b |") << QStringLiteral("|---|---|") << QStringLiteral("| 1 | 2 |")
                  << QString();
    }
    return lines.join(u'\n');
}

void streamedDeltas()
{
    const QString answer = typicalAnswer();
    AIMarkdownView view;
    const int width = 640;
    view.resize(width, 100);
    view.show();
    std::vector<double> deltas;
    // The bound lies 40 past the length so that the last, shorter delta is drawn too: 100
    // characters give the ends 40, 80 and 120, and left(120) returns the whole text.
    for (qsizetype end = 40; end < answer.size() + 40; end += 40) {
        QElapsedTimer timer;
        timer.start();
        view.setText(answer.left(end));
        // The height for the new text is asked for inside the timed span, then posted layout
        // requests are delivered and repaint() draws at once, so each delta pays for its own whole
        // frame.
        view.resize(width, view.heightForWidth(width));
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        view.repaint();
        deltas.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("AIMarkdownView, a %lld-character answer streamed in %zu deltas of 40 characters, each drawn again\n",
        qlonglong(answer.size()), deltas.size());
    std::printf("  p50 %.2f ms   p95 %.2f ms   max %.2f ms   (goal: p95 under 16 ms)\n", percentile(deltas, 0.5),
        percentile(deltas, 0.95), percentile(deltas, 1.0));
}

// Keystrokes typed into the middle of a note, each drawn: every one rebuilds what the note shows.
std::vector<double> typeInto(FormulaTextView &view, int count)
{
    QTextCursor middle = view.textCursor();
    middle.setPosition(view.document()->characterCount() / 2);
    view.setTextCursor(middle);
    // Runs what showing the view and moving the cursor left pending, so that the first keystroke
    // is not charged for it.
    QApplication::processEvents();
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        // sendEvent() returns only once the view has handled the key, so no queue time is counted.
        // The text is drawn on the viewport, which is why that is repainted and not the view.
        QApplication::sendEvent(&view, &press);
        view.viewport()->repaint();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return times;
}

void keystrokes()
{
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << QStringLiteral("Line %1 with $\\frac{a_%1}{b}$ and $x^{%1} + \\sqrt{y}$ in it.").arg(i);
    FormulaTextView view(lines.join(u'\n'));
    view.resize(720, 600);
    view.show();
    QApplication::processEvents();
    const std::vector<double> times = typeInto(view, 120);
    std::printf(
        "\nFormulaTextView keystroke to paint, a note of 40 lines with 80 formulas (%zu keystrokes)\n", times.size());
    std::printf("  p50 %.2f ms   p95 %.2f ms   max %.2f ms\n", percentile(times, 0.5), percentile(times, 0.95),
        percentile(times, 1.0));
}

// A long note: 10,000 words in paragraphs of 200, with 500 formulas among them.
void longNoteKeystrokes()
{
    QStringList paragraphs;
    int formulas = 0;
    for (int p = 0; p < 50; ++p) {
        QStringList words;
        for (int w = 0; w < 200; ++w) {
            // Words 10, 30, 50 and so on up to 190 become formulas: ten in a paragraph, 500 in the
            // 50 paragraphs.
            if (w % 20 == 10) {
                // The remainder keeps the last subscript to one digit, because x_ without braces
                // takes in only the next character.
                words << QStringLiteral("$\\frac{a_{%1}}{b^{%2}} + \\sqrt{x_%3}$").arg(p).arg(w).arg(formulas % 10);
                ++formulas;
            } else {
                words << QStringLiteral("word%1").arg(w % 37);
            }
        }
        paragraphs << words.join(u' ');
    }
    FormulaTextView view(paragraphs.join(u'\n'));
    view.resize(720, 600);
    view.show();
    QApplication::processEvents();
    const std::vector<double> times = typeInto(view, 120);
    std::printf("\nFormulaTextView keystroke to paint, a note of 10,000 words with %d formulas (%zu keystrokes)\n",
        formulas, times.size());
    std::printf("  p50 %.2f ms   p95 %.2f ms   max %.2f ms   (goal: p95 under 8 ms)\n", percentile(times, 0.5),
        percentile(times, 0.95), percentile(times, 1.0));
}

// A megabyte of answer with unclosed fences and 10,000 dollar signs: one raw paragraph.
void hostileAnswer()
{
    QString hostile = QStringLiteral("```\n");
    // The first 10,000 lines hold the stray marks and come to about 219,000 characters; plain
    // lines then fill the text up to a million.
    for (int i = 0; hostile.size() < 1'000'000; ++i)
        hostile += i < 10000 ? QStringLiteral("word $%1 ``` \\( $$ \n").arg(i) : QStringLiteral("plain words\n");
    // Started after the text is put together, so only the view's own work is timed. Nothing is
    // painted here.
    QElapsedTimer timer;
    timer.start();
    AIMarkdownView view;
    view.setText(hostile);
    const int height = view.heightForWidth(640);
    std::printf("\nA 1 MB answer with unclosed fences and 10,000 dollar signs: parsed, built and laid out in %.0f ms "
                "(%d pixels tall)\n",
        double(timer.nsecsElapsed()) / 1e6, height);
}

} // namespace

int main(int argc, char **argv)
{
    // The platform is chosen while QApplication is constructed, so the variable must be set before
    // that. A value the caller gave is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    streamedDeltas();
    keystrokes();
    longNoteKeystrokes();
    hostileAnswer();
    return 0;
}
