#pragma once

// LeadingGridFrame: holds a VirtualCardGrid at the leading edge of the width it is given. The grid
// is narrowed to exactly its columns, so a single column (or columns at their maximum width) lines
// up with the heading above instead of floating in the middle of the column.
// Call fit() after changing the grid's spacing; resizes fit by themselves.
// Thread: GUI thread. Ownership: takes the grid as its child.

#include <QWidget>

namespace ui {

class VirtualCardGrid;

class LeadingGridFrame : public QWidget
{
    Q_OBJECT
public:
    explicit LeadingGridFrame(VirtualCardGrid *grid, QWidget *parent = nullptr);

    VirtualCardGrid *grid() const { return m_grid; }
    // The width the grid's columns and their gaps take within `width`.
    static int usedWidth(const VirtualCardGrid &grid, int width);
    void fit();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    VirtualCardGrid *m_grid;
};

} // namespace ui
