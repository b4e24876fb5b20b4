/*
 * Walks the children in order with a running position and row height, once to measure and once to
 * place. Both functions must wrap by the same test, or the measured height would not fit the
 * positions.
 */
#include "FlowGeometry.h"

#include <cmath>

namespace ui {

QSizeF flowSize(const QList<QSizeF> &children, double availableWidth, double spacing)
{
    const bool bounded = availableWidth >= 0 && std::isfinite(availableWidth);
    double x = 0;
    double y = 0;
    double rowHeight = 0;
    for (const QSizeF &child : children) {
        // With width 100, spacing 10 and three children 40 wide, the third would span 100 to 140
        // and wraps. The x > 0 test lets a child wider than the row stay first in it, without an
        // empty row above.
        if (bounded && x > 0 && x + child.width() > availableWidth) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        x += child.width() + spacing;
        rowHeight = std::max(rowHeight, child.height());
    }
    return {bounded ? availableWidth : x, y + rowHeight};
}

QList<QPointF> flowPositions(const QList<QSizeF> &children, const QRectF &bounds, double spacing)
{
    QList<QPointF> positions;
    positions.reserve(children.size());
    double x = bounds.left();
    double y = bounds.top();
    double rowHeight = 0;
    for (const QSizeF &child : children) {
        if (x > bounds.left() && x + child.width() > bounds.right()) {
            x = bounds.left();
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        positions.append({x, y});
        x += child.width() + spacing;
        rowHeight = std::max(rowHeight, child.height());
    }
    return positions;
}

} // namespace ui
