/*
 * Measures and places the items through two shared helpers: flowSize() answers the size questions
 * and flowPositions() sets the places. Both are fed by idealSizes() and the same spacing, so a
 * change to how an item is measured belongs in idealSizes(), where it reaches both.
 */
#include "FlowLayout.h"

#include "ui/FlowGeometry.h"

#include <QWidget>

#include <cmath>
#include <limits>

namespace ui {

FlowLayout::FlowLayout(qreal spacing, QWidget *parent) : QLayout(parent), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt() hands the item over to the caller, hence the delete; it returns null once the list
    // is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    // value() gives null for an index out of range, which is how Qt code walking a layout finds
    // its end.
    return m_items.value(index);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

QList<QSizeF> FlowLayout::idealSizes() const
{
    QList<QSizeF> sizes;
    for (QLayoutItem *item : m_items) {
        // An empty item, such as a hidden widget, still gets a 0 by 0 entry, so that index i means
        // the same item in the sizes, the positions and m_items.
        if (item->isEmpty())
            sizes.append(QSizeF(0, 0));
        else
            sizes.append(QSizeF(item->sizeHint()));
    }
    return sizes;
}

int FlowLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const qreal available = width - margins.left() - margins.right();
    // Rounded up so a fractional row is not cut: 40.2 becomes 41 before the margins are added.
    return int(std::ceil(flowSize(idealSizes(), available, m_spacing).height())) + margins.top() + margins.bottom();
}

QSize FlowLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    // With unlimited width nothing has to wrap, so this is the size of one single row.
    const QSizeF unbounded = flowSize(idealSizes(), std::numeric_limits<double>::infinity(), m_spacing);
    return QSize(int(std::ceil(unbounded.width())), int(std::ceil(unbounded.height())))
        + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::minimumSize() const
{
    // As narrow as the widest child: everything else wraps.
    QSize widest;
    for (QLayoutItem *item : m_items)
        widest = widest.expandedTo(item->sizeHint());
    const QMargins margins = contentsMargins();
    return widest + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRectF bounds = QRectF(rect.marginsRemoved(contentsMargins()));
    const QList<QSizeF> sizes = idealSizes();
    const QList<QPointF> positions = flowPositions(sizes, bounds, m_spacing);
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_items[i]->setGeometry(QRect(positions[i].toPoint(), sizes[i].toSize()));
}

} // namespace ui
