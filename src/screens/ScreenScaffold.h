#pragma once

// The frame Explore, Courses and Home share: the screen's top rows, the divider under them, then a
// scroll area with the readable column taking the rest, edge to edge. `addTop` runs once the
// screen has its layout, so the top rows are made in the same order as the screen would make them.
// Thread: GUI thread. Ownership: everything made belongs to `screen`.

#include <QString>

#include <functional>

class QVBoxLayout;
class QWidget;

namespace ui {
class ScreenScrollArea;
}

namespace screens {

ui::ScreenScrollArea *buildScreenScaffold(
    QWidget *screen, const QString &scrollName, const std::function<void(QVBoxLayout *top)> &addTop);

} // namespace screens
