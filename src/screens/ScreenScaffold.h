#pragma once

// The frame every sidebar section shares: optional rows above (a pushed page's bar), the section's
// ScreenHeader, the divider under it, then a scroll area with the readable column taking the
// rest, edge to edge. The header keeps its title on the column's leading edge. `addAbove` runs once
// the screen has its layout, so those rows are made in the same order as the screen would make
// them.
// Thread: GUI thread. Ownership: everything made belongs to `screen`; the header is re-parented.

#include <QString>

#include <functional>

class QVBoxLayout;
class QWidget;

namespace ui {
class ScreenHeader;
class ScreenScrollArea;
}

namespace screens {

// The widest the sections' column grows on a large window.
inline constexpr int kSectionColumnWidth = 1180;

ui::ScreenScrollArea *buildScreenScaffold(QWidget *screen, ui::ScreenHeader *header, const QString &scrollName,
    const std::function<void(QVBoxLayout *above)> &addAbove = {});

} // namespace screens
