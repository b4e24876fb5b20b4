/*
 * Arranges items in rows of equally wide cells, deriving the number of columns from the available
 * width. layoutRows() does both measuring and placing: heightForWidth() runs it without touching
 * the items, setGeometry() runs it to move them, so the two cannot disagree.
 */
#include "AdaptiveGridLayout.h"

#include <QWidget>

namespace ui {

AdaptiveGridLayout::AdaptiveGridLayout(int minimumColumnWidth, int maximumColumnWidth, int spacing, QWidget *parent)
    : QLayout(parent), m_minimumColumnWidth(minimumColumnWidth), m_maximumColumnWidth(maximumColumnWidth),
      m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

AdaptiveGridLayout::~AdaptiveGridLayout()
{
    // Frees the layout items; takeAt() returns null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void AdaptiveGridLayout::setGridSpacing(int spacing)
{
    m_spacing = spacing;
    invalidate();
}

int AdaptiveGridLayout::columnCount(int width) const
{
    // n columns need n minimum widths and n - 1 gaps; adding one gap to the width makes that a
    // plain division. Minimum 300, spacing 20 and width 1000 give 1020 / 320 = 3.
    return std::max(1, (width + m_spacing) / (m_minimumColumnWidth + m_spacing));
}

int AdaptiveGridLayout::columnWidth(int width) const
{
    const int columns = columnCount(width);
    const int shared = (width - (columns - 1) * m_spacing) / columns;
    // The lower bound drops to the available width when that is below the minimum: 250 pixels with
    // a minimum of 300 give one column of 250. The maximum must not be below this bound, as
    // std::clamp requires.
    return std::clamp(shared, std::min(m_minimumColumnWidth, std::max(1, width)), m_maximumColumnWidth);
}

void AdaptiveGridLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

int AdaptiveGridLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *AdaptiveGridLayout::itemAt(int index) const
{
    return m_items.value(index);
}

QLayoutItem *AdaptiveGridLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations AdaptiveGridLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

int AdaptiveGridLayout::layoutRows(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int columns = columnCount(area.width());
    const int cellWidth = columnWidth(area.width());
    const int used = columns * cellWidth + (columns - 1) * m_spacing;
    // Spare width appears once columns reach their maximum. Three columns of 310 with gaps of 20
    // use 970 of 1000, so the grid starts 15 pixels in.
    const int left = area.left() + std::max(0, (area.width() - used) / 2);
    int y = area.top();
    for (qsizetype start = 0; start < m_items.size(); start += columns) {
        const qsizetype end = std::min<qsizetype>(start + columns, m_items.size());
        int rowHeight = 0;
        for (qsizetype i = start; i < end; ++i) {
            QLayoutItem *item = m_items[i];
            const int height = item->hasHeightForWidth() ? item->heightForWidth(cellWidth) : item->sizeHint().height();
            rowHeight = std::max(rowHeight, height);
        }
        if (apply) {
            for (qsizetype i = start; i < end; ++i) {
                const int column = int(i - start);
                m_items[i]->setGeometry(QRect(left + column * (cellWidth + m_spacing), y, cellWidth, rowHeight));
            }
        }
        y += rowHeight + m_spacing;
    }
    // Each row added a gap after itself, so the last one is taken back; an empty grid has none.
    if (!m_items.isEmpty())
        y -= m_spacing;
    const QMargins margins = contentsMargins();
    return y - area.top() + margins.top() + margins.bottom();
}

int AdaptiveGridLayout::heightForWidth(int width) const
{
    return layoutRows(QRect(0, 0, width, 0), false);
}

QSize AdaptiveGridLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const int width = m_minimumColumnWidth + margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

QSize AdaptiveGridLayout::minimumSize() const
{
    const QMargins margins = contentsMargins();
    // Capped at 200 so the window can become narrower than a full column, which columnWidth()
    // allows for.
    return {std::min(m_minimumColumnWidth, 200) + margins.left() + margins.right(), 0};
}

void AdaptiveGridLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    layoutRows(rect, true);
}

} // namespace ui
