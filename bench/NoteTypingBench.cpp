// Typing into the study note's typed pane (formula text view and preview) with a note of 10,000
// words holding 500 formulas: the time from each key event until the editor has taken it and
// repainted, and the preview is up to date or due (goal: p95 under 8 ms). Beside it the same
// keystrokes into a plain QTextEdit holding the same characters, and the one preview refresh after
// the typing pauses.
//
//   note_typing_bench [keystrokes]   (build in Release for figures that mean something)

#include "notes/views/NoteTextPane.h"
#include "rendering/views/FormulaTextView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(double(values.size()) * p))];
}

// 10,000 words in paragraphs of 200, one formula in every 20 words.
QString longNote(int &formulas)
{
    const QStringList shapes = {QStringLiteral("\\frac{a_{%1}}{b^{%2}} + \\sqrt{x_%3}"),
        QStringLiteral("\\sum_{i=1}^{%1} i^{%2} = \\binom{n}{%3}"), QStringLiteral("e^{i\\pi %1} + \\alpha_{%2}^{%3}"),
        QStringLiteral("\\left( \\int_0^{%1} x^{%2} \\, dx \\right) \\cdot %3")};
    QStringList paragraphs;
    formulas = 0;
    for (int p = 0; p < 50; ++p) {
        QStringList words;
        for (int w = 0; w < 200; ++w) {
            if (w % 20 == 10) {
                words << QLatin1Char('$') + shapes[formulas % shapes.size()].arg(p).arg(w).arg(formulas % 10)
                        + QLatin1Char('$');
                ++formulas;
            } else {
                words << QStringLiteral("word%1").arg(w % 37);
            }
        }
        paragraphs << words.join(u' ');
    }
    return paragraphs.join(u'\n');
}

// A letter typed, then now and then one deleted, so the note does not only grow.
void press(QWidget *target, int i)
{
    const bool back = i % 7 == 6;
    QKeyEvent event(
        QEvent::KeyPress, back ? Qt::Key_Backspace : Qt::Key_A, Qt::NoModifier, back ? QString() : QStringLiteral("a"));
    QApplication::sendEvent(target, &event);
}

void placeInMiddle(QTextEdit *edit)
{
    QTextCursor middle = edit->textCursor();
    middle.setPosition(edit->document()->characterCount() / 2);
    // In a word, away from any formula.
    middle.movePosition(QTextCursor::EndOfWord);
    edit->setTextCursor(middle);
    QApplication::processEvents();
}

std::vector<double> typeInto(QTextEdit *edit, int count)
{
    placeInMiddle(edit);
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer timer;
        timer.start();
        press(edit, i);
        // What the key event changed reaches the screen: layout requests, then the paint.
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        edit->viewport()->repaint();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return times;
}

void print(const char *name, const std::vector<double> &times, const char *goal)
{
    std::printf("  %-34s p50 %7.2f ms   p95 %7.2f ms   max %7.2f ms   %s\n", name, percentile(times, 0.5),
        percentile(times, 0.95), percentile(times, 1.0), goal);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int count = argc > 1 ? std::max(20, QString::fromLocal8Bit(argv[1]).toInt()) : 200;
    int formulas = 0;
    const QString note = longNote(formulas);

    notes::NoteTextPane pane(note, QStringLiteral("Bench"));
    pane.resize(760, 1400);
    pane.show();
    QApplication::processEvents();
    rendering::FormulaTextView *editor = pane.textView();
    const std::vector<double> ours = typeInto(editor, count);

    // The preview catches up once the typing pauses.
    QElapsedTimer catchUp;
    catchUp.start();
    const QString typed = pane.text();
    double refresh = -1;
    while (catchUp.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (pane.previewSource() == typed) {
            refresh = double(catchUp.nsecsElapsed()) / 1e6;
            break;
        }
    }

    QTextEdit plain;
    plain.setAcceptRichText(false);
    plain.setPlainText(note);
    plain.resize(760, 900);
    plain.show();
    QApplication::processEvents();
    const std::vector<double> peer = typeInto(&plain, count);

    std::printf(
        "Typing into a note of 10,000 words with %d formulas (%d keystrokes, key event to repaint)\n", formulas, count);
    print("note pane (editor and preview)", ours, "(goal: p95 under 8 ms)");
    print("QTextEdit, same characters, plain", peer, "(peer)");
    if (refresh >= 0)
        std::printf("  preview up to date %.1f ms after the last keystroke (the wait for a pause included)\n", refresh);
    else
        std::printf("  preview: no deferred refresh seen (updated with every keystroke)\n");
    return 0;
}
