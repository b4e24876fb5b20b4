// The paste-code sheet with a 5 MB error log pasted through the clipboard, on the real widgets
// offscreen: the paste itself (insert, layout, the confirmation button's check, paint), then each
// keystroke typed after it (key, check, paint) and each toggle of "This is an error message".
// The sheet stays responsive when a keystroke costs well under a frame.
//
//   paste_sheet_bench

#include "BenchFigures.h"
#include "ai/panel/PasteCodeSheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>

#include <cstdio>
#include <vector>

namespace {

QString fiveMegabyteLog()
{
    const QString line
        = QStringLiteral("    at Module._compile (internal/modules/cjs/loader.js:1063:30) \u2014 frame\n");
    QString log;
    log.reserve(5 * 1024 * 1024 + line.size());
    while (log.size() < 5 * 1024 * 1024)
        log += line;
    return log;
}

void drain(QWidget &widget)
{
    QApplication::sendPostedEvents();
    widget.repaint();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QWidget presenter;
    presenter.resize(600, 600);
    presenter.show();
    auto *sheet = new ai::panel::PasteCodeSheet(&presenter);
    sheet->open();
    drain(*sheet);

    const QString log = fiveMegabyteLog();
    QApplication::clipboard()->setText(log);
    QPlainTextEdit *editor = sheet->editor();
    editor->setFocus();
    QElapsedTimer timer;
    timer.start();
    const double pasteCpuBefore = bench::threadCpuMilliseconds();
    editor->paste();
    drain(*sheet);
    const double pasteWall = double(timer.nsecsElapsed()) / 1e6;
    const double pasteCpu = bench::threadCpuMilliseconds() - pasteCpuBefore;
    if (editor->document()->characterCount() < log.size()) {
        std::fprintf(stderr, "the paste did not arrive whole\n");
        return 1;
    }

    std::vector<double> keys;
    const double keysCpuBefore = bench::threadCpuMilliseconds();
    for (int i = 0; i < 200; ++i) {
        timer.restart();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(editor, &press);
        drain(*sheet);
        keys.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const double keysCpu = (bench::threadCpuMilliseconds() - keysCpuBefore) / double(keys.size());

    auto *toggle = sheet->findChild<QCheckBox *>(QStringLiteral("ai-paste-is-error"));
    std::vector<double> toggles;
    for (int i = 0; i < 50; ++i) {
        timer.restart();
        toggle->toggle();
        drain(*sheet);
        toggles.push_back(double(timer.nsecsElapsed()) / 1e6);
    }

    std::printf("paste_sheet_bench: 5 MB log (%lld characters) pasted through the clipboard\n",
        static_cast<long long>(log.size()));
    std::printf("  paste to paint:      %8.1f ms wall, %8.1f ms GUI-thread CPU\n", pasteWall, pasteCpu);
    std::printf("  keystroke to paint:  p50 %6.2f ms, p99 %6.2f ms, %6.2f ms GUI-thread CPU each (%zu keys)\n",
        bench::median(keys), bench::percentile99(keys), keysCpu, keys.size());
    std::printf("  toggle to paint:     p50 %6.2f ms, p99 %6.2f ms (%zu toggles)\n", bench::median(toggles),
        bench::percentile99(toggles), toggles.size());
    return 0;
}
