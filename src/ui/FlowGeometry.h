#pragma once

// The geometry of a flow layout: children side by side, wrapping to a new row when the next one
// would pass the available width. Rows are top-aligned and as tall as their tallest child;
// children keep their ideal sizes. Pure functions, any thread.

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace ui {

// The size the children need for `availableWidth` (negative or infinite: unbounded). A finite
// width is reported as it is; unbounded, the width is every child's width plus one spacing after
// each child, the last included.
QSizeF flowSize(const QList<QSizeF> &children, double availableWidth, double spacing);

// Top-left corners of the children placed in `bounds`.
QList<QPointF> flowPositions(const QList<QSizeF> &children, const QRectF &bounds, double spacing);

} // namespace ui
