#include "VirtualCardGrid.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

namespace ui {

VirtualCardGrid::VirtualCardGrid(int minimumColumnWidth, int maximumColumnWidth, QWidget *parent)
    : QWidget(parent), m_minimumColumnWidth(minimumColumnWidth), m_maximumColumnWidth(maximumColumnWidth)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void VirtualCardGrid::setSpacing(int spacing)
{
    if (spacing == m_spacing)
        return;
    m_spacing = spacing;
    m_rowHeightCache.clear();
    updateGeometry();
    updateVisibleCards();
}

void VirtualCardGrid::setRowHeight(RowHeight rowHeight)
{
    m_rowHeight = std::move(rowHeight);
    m_rowHeightCache.clear();
    updateGeometry();
}

void VirtualCardGrid::setCards(qsizetype count, CardFactory factory)
{
    dropAllCards();
    m_count = count;
    m_factory = std::move(factory);
    updateGeometry();
    updateVisibleCards();
}

int VirtualCardGrid::columnCount(int width) const
{
    return std::max(1, (width + m_spacing) / (m_minimumColumnWidth + m_spacing));
}

int VirtualCardGrid::columnWidth(int width) const
{
    const int columns = columnCount(width);
    const int shared = (width - (columns - 1) * m_spacing) / columns;
    return std::clamp(shared, std::min(m_minimumColumnWidth, std::max(1, width)), m_maximumColumnWidth);
}

int VirtualCardGrid::rowHeightFor(int columnWidth) const
{
    const auto cached = m_rowHeightCache.constFind(columnWidth);
    if (cached != m_rowHeightCache.constEnd())
        return *cached;
    const int height = m_rowHeight ? std::max(1, m_rowHeight(columnWidth)) : 120;
    m_rowHeightCache.insert(columnWidth, height);
    return height;
}

int VirtualCardGrid::heightForWidth(int width) const
{
    if (m_count == 0 || width <= 0)
        return 0;
    const int columns = columnCount(width);
    const qint64 rows = (m_count + columns - 1) / columns;
    const qint64 height = rows * rowHeightFor(columnWidth(width)) + (rows - 1) * m_spacing;
    return int(std::min<qint64>(height, QWIDGETSIZE_MAX));
}

QSize VirtualCardGrid::sizeHint() const
{
    return {m_minimumColumnWidth, heightForWidth(m_minimumColumnWidth)};
}

QSize VirtualCardGrid::minimumSizeHint() const
{
    return {std::min(m_minimumColumnWidth, 200), 0};
}

QRect VirtualCardGrid::cellRect(qsizetype index, int width) const
{
    const int columns = columnCount(width);
    const int cell = columnWidth(width);
    const int used = columns * cell + (columns - 1) * m_spacing;
    const int left = std::max(0, (width - used) / 2);
    const int rowHeight = rowHeightFor(cell);
    const qsizetype row = index / columns;
    const int column = int(index % columns);
    return {left + column * (cell + m_spacing), int(row * (rowHeight + m_spacing)), cell, rowHeight};
}

QRect VirtualCardGrid::visiblePart() const
{
    if (!m_scrollArea)
        return rect();
    QWidget *viewport = m_scrollArea->viewport();
    const QPoint origin = mapFrom(viewport, QPoint(0, 0));
    return QRect(origin, viewport->size()).intersected(rect());
}

void VirtualCardGrid::updateVisibleCards()
{
    m_updateQueued = false;
    const int width = this->width();
    if (m_count == 0 || width <= 0 || !isVisible()) {
        if (m_count == 0)
            dropAllCards();
        return;
    }
    const QRect visible = visiblePart();
    const int columns = columnCount(width);
    const int pitch = rowHeightFor(columnWidth(width)) + m_spacing;
    const qsizetype rows = (m_count + columns - 1) / columns;
    qsizetype firstRow = 0;
    qsizetype lastRow = -1;
    if (!visible.isEmpty()) {
        firstRow = std::clamp<qsizetype>((visible.top() - overscan) / pitch, 0, rows - 1);
        lastRow = std::clamp<qsizetype>((visible.bottom() + overscan) / pitch, 0, rows - 1);
    }
    const qsizetype first = firstRow * columns;
    const qsizetype last = std::min<qsizetype>((lastRow + 1) * columns, m_count) - 1;

    // Cards that left the range go when control is back in the event loop: one of them may be
    // the widget whose event led here.
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (it.key() < first || it.key() > last) {
            it.value()->hide();
            it.value()->deleteLater();
            it = m_cards.erase(it);
        } else {
            ++it;
        }
    }
    for (qsizetype index = first; index <= last; ++index) {
        QWidget *card = m_cards.value(index);
        if (!card && m_factory) {
            card = m_factory(index, this);
            if (!card)
                continue;
            m_cards.insert(index, card);
        }
        if (!card)
            continue;
        card->setGeometry(cellRect(index, width));
        if (!card->isVisible())
            card->show();
    }
}

void VirtualCardGrid::ensureVisible(qsizetype index)
{
    auto *area = qobject_cast<QScrollArea *>(m_scrollArea.data());
    if (!area || index < 0 || index >= m_count)
        return;
    const QRect cell = cellRect(index, width());
    const QPoint inContent = mapTo(area->widget(), cell.center());
    area->ensureVisible(inContent.x(), inContent.y(), cell.width() / 2, cell.height() / 2);
    updateVisibleCards();
}

void VirtualCardGrid::dropAllCards()
{
    for (QWidget *card : std::as_const(m_cards)) {
        card->hide();
        card->deleteLater();
    }
    m_cards.clear();
}

void VirtualCardGrid::attachToScrollArea()
{
    QAbstractScrollArea *found = nullptr;
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(up)) {
            found = area;
            break;
        }
    }
    if (found == m_scrollArea)
        return;
    if (m_scrollArea)
        disconnect(m_scrollArea->verticalScrollBar(), nullptr, this, nullptr);
    if (m_viewport)
        m_viewport->removeEventFilter(this);
    m_viewport = nullptr;
    m_scrollArea = found;
    if (m_scrollArea) {
        connect(
            m_scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this, &VirtualCardGrid::updateVisibleCards);
        m_viewport = m_scrollArea->viewport();
        m_viewport->installEventFilter(this);
    }
}

void VirtualCardGrid::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    attachToScrollArea();
    updateVisibleCards();
}

void VirtualCardGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateVisibleCards();
}

bool VirtualCardGrid::event(QEvent *event)
{
    // Layouts above move the grid without resizing it (a notice appearing above, say): the part in
    // view changes then too.
    if (event->type() == QEvent::Move && !m_updateQueued) {
        m_updateQueued = true;
        QMetaObject::invokeMethod(this, &VirtualCardGrid::updateVisibleCards, Qt::QueuedConnection);
    }
    return QWidget::event(event);
}

bool VirtualCardGrid::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport is compared by its own pointer: while the scroll area is being destroyed the
    // viewport still sends events, and the area is no longer a scroll area to ask.
    if (m_viewport && watched == m_viewport && event->type() == QEvent::Resize && !m_updateQueued) {
        m_updateQueued = true;
        QMetaObject::invokeMethod(this, &VirtualCardGrid::updateVisibleCards, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ui
