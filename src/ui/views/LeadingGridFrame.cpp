/*
 * Caps the grid's maximum width at what its columns fill, and lets a stretch take the rest on the
 * trailing side. Each resize recomputes the cap from the frame's own width, not from the grid's
 * already narrowed one.
 */
#include "LeadingGridFrame.h"

#include "VirtualCardGrid.h"

#include <QBoxLayout>

namespace ui {

LeadingGridFrame::LeadingGridFrame(VirtualCardGrid *grid, QWidget *parent) : QWidget(parent), m_grid(grid)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The grid takes what it can use; the spacer only what the grid leaves over.
    layout->addWidget(grid, 1);
    layout->addStretch(0);
    setSizePolicy(grid->sizePolicy());
}

int LeadingGridFrame::usedWidth(const VirtualCardGrid &grid, int width)
{
    if (width <= 0)
        return width;
    const int columns = grid.columnCount(width);
    // Three columns of 200 with a spacing of 16 use 600 + 2 * 16 = 632.
    return columns * grid.columnWidth(width) + (columns - 1) * grid.spacing();
}

void LeadingGridFrame::fit()
{
    const int used = usedWidth(*m_grid, width());
    // Without a usable width the cap is lifted, so the grid is not pinned to nothing.
    m_grid->setMaximumWidth(used > 0 ? used : QWIDGETSIZE_MAX);
}

void LeadingGridFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fit();
}

} // namespace ui
