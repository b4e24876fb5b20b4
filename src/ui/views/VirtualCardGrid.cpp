#include "VirtualCardGrid.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <utility>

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

void VirtualCardGrid::setCards(qsizetype count, CardFactory factory, CardRefill refill)
{
    // Hiding a focused card moves the focus, and the scroll area scrolls to the next card: an
    // update run then must find no items, not the old ones.
    m_count = 0;
    m_factory = nullptr;
    m_refill = nullptr;
    dropAllCards();
    m_count = count;
    m_factory = std::move(factory);
    m_refill = std::move(refill);
    m_built = 0;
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
    if (m_updating) {
        if (!m_updateQueued) {
            m_updateQueued = true;
            QMetaObject::invokeMethod(this, &VirtualCardGrid::updateVisibleCards, Qt::QueuedConnection);
        }
        return;
    }
    const QScopedValueRollback updating(m_updating, true);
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
    // the widget whose event led here. The card holding the focus stays as it is: hiding it would
    // pass the focus on and make the scroll area scroll back to the next card.
    const QWidget *focused = QApplication::focusWidget();
    QList<qsizetype> leaving;
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) {
        const bool holdsFocus = focused && (focused == it.value() || it.value()->isAncestorOf(focused));
        if ((it.key() < first || it.key() > last) && !holdsFocus)
            leaving.append(it.key());
    }
    bool changed = !leaving.isEmpty();
    if (leaving.size() + last - first + 1 < m_cards.size()) {
        for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) {
            if (it.key() < first || it.key() > last)
                it.value()->setGeometry(cellRect(it.key(), width));
        }
    }
    for (const qsizetype index : std::as_const(leaving)) {
        QWidget *card = m_cards.take(index);
        if (m_refill)
            m_spare.append(card);
        else
            drop(card);
    }
    for (qsizetype index = first; index <= last; ++index) {
        QWidget *card = m_cards.value(index);
        if (!card) {
            card = cardFor(index);
            if (!card)
                continue;
            m_cards.insert(index, card);
            changed = true;
        }
        card->setGeometry(cellRect(index, width));
        if (!card->isVisible())
            card->show();
    }
    for (QWidget *spare : std::as_const(m_spare)) {
        if (!spare->isHidden())
            spare->hide();
    }
    if (changed)
        orderFocusChain();
    queueSpares();
}

qsizetype VirtualCardGrid::cardsInWidestRange() const
{
    if (!m_scrollArea || m_count == 0 || width() <= 0)
        return 0;
    // The range spans the viewport and the overscan on both sides, in whole rows, and the row
    // holding each of its ends is taken in as well.
    const int columns = columnCount(width());
    const int pitch = rowHeightFor(columnWidth(width())) + m_spacing;
    const qsizetype span = m_scrollArea->viewport()->height() + 2 * overscan;
    const qsizetype rows = span / pitch + 3;
    return std::min<qsizetype>(rows * columns, m_count);
}

void VirtualCardGrid::queueSpares()
{
    if (!m_refill || m_sparesQueued || m_cards.size() + m_spare.size() >= cardsInWidestRange())
        return;
    m_sparesQueued = true;
    QMetaObject::invokeMethod(this, &VirtualCardGrid::buildSpares, Qt::QueuedConnection);
}

void VirtualCardGrid::buildSpares()
{
    m_sparesQueued = false;
    if (!m_refill || !m_factory || !isVisible())
        return;
    // Each spare is built for an item outside the range (none shows twice, even hidden); a refill
    // gives it the item it will show.
    const qsizetype wanted = cardsInWidestRange() - m_cards.size() - m_spare.size();
    qsizetype below = m_count;
    qsizetype above = -1;
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) {
        below = std::min(below, it.key());
        above = std::max(above, it.key());
    }
    if (above < 0)
        below = above = -1;
    for (qsizetype made = 0; made < wanted; ++made) {
        qsizetype index = -1;
        if (above + 1 < m_count)
            index = ++above;
        else if (below > 0)
            index = --below;
        else
            return;
        QWidget *card = m_factory(index, this);
        if (!card)
            return;
        ++m_built;
        card->hide();
        m_spare.append(card);
    }
}

QWidget *VirtualCardGrid::cardFor(qsizetype index)
{
    while (!m_spare.isEmpty()) {
        QWidget *card = m_spare.takeLast();
        if (m_refill(card, index))
            return card;
        drop(card);
    }
    if (!m_factory)
        return nullptr;
    QWidget *card = m_factory(index, this);
    if (card)
        ++m_built;
    return card;
}

qsizetype VirtualCardGrid::indexOf(const QWidget *card) const
{
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) {
        if (it.value() == card)
            return it.key();
    }
    return -1;
}

void VirtualCardGrid::orderFocusChain()
{
    // Cards join the focus chain as they are made or refilled, not by index: put them back in
    // reading order after the first of them.
    QList<qsizetype> indexes = m_cards.keys();
    std::sort(indexes.begin(), indexes.end());
    // A card already after its predecessor is left alone: asking Qt to place it anyway costs two
    // walks through the chain per card on every scroll step.
    QWidget *previous = nullptr;
    for (const qsizetype index : std::as_const(indexes)) {
        QWidget *card = m_cards.value(index);
        if (previous && nextInFocusChainAfter(previous) != card)
            QWidget::setTabOrder(previous, card);
        previous = card;
    }
}

QWidget *VirtualCardGrid::nextInFocusChainAfter(QWidget *card)
{
    // The first widget past the card's own that Tab could reach (the check setTabOrder makes
    // before it moves anything, without its walks through the card's widgets).
    for (QWidget *next = card->nextInFocusChain(); next && next != card; next = next->nextInFocusChain()) {
        if (next->focusPolicy() != Qt::NoFocus && !card->isAncestorOf(next))
            return next;
    }
    return nullptr;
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

void VirtualCardGrid::drop(QWidget *card)
{
    card->hide();
    card->deleteLater();
}

void VirtualCardGrid::dropAllCards()
{
    // Taken out first: hiding a focused card can lead back here.
    const QHash<qsizetype, QWidget *> cards = std::exchange(m_cards, {});
    const QList<QWidget *> spare = std::exchange(m_spare, {});
    for (QWidget *card : cards)
        drop(card);
    for (QWidget *card : spare)
        drop(card);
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
