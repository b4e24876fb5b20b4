/*
 * Holds one content widget in a scroll area that pans sideways only and fixes its own height to
 * suit. The content keeps its own size, and fitHeight works out the area's height from the
 * content's size hint. It runs at construction, after each resize of the area, and when the
 * content receives a layout request.
 */
#include "rendering/views/HorizontalScroller.h"

#include <QEvent>
#include <QScrollBar>

namespace rendering {

HorizontalScroller::HorizontalScroller(QWidget *content, Qt::Alignment alignment, QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    setAlignment(alignment | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    content->adjustSize();
    setWidget(content);
    // setWidget fills the content with the window colour; the block's own background shows instead.
    content->setAutoFillBackground(false);
    content->installEventFilter(this);
    fitHeight();
}

bool HorizontalScroller::scrolls() const
{
    return widget() && widget()->width() > viewport()->width();
}

QSize HorizontalScroller::sizeHint() const
{
    if (!widget())
        return {0, 0};
    const QSize content = widget()->sizeHint();
    return QSize(content.width(), height());
}

QSize HorizontalScroller::minimumSizeHint() const
{
    return QSize(0, height());
}

void HorizontalScroller::fitHeight()
{
    if (!widget())
        return;
    const int contentHeight = widget()->sizeHint().height();
    const bool wider = widget()->sizeHint().width() > width();
    // Content hinting 500 by 40 in an area 300 wide gets 40 plus the bar's height; in an area 600
    // wide it gets 40. Without the extra room the bar would take its height from the content,
    // which cannot scroll vertically. The result does not depend on the current height, so the
    // resize this call may cause from within resizeEvent settles at once.
    setFixedHeight(contentHeight + (wider ? horizontalScrollBar()->sizeHint().height() : 0));
}

void HorizontalScroller::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    fitHeight();
}

bool HorizontalScroller::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        widget()->adjustSize();
        fitHeight();
    }
    return QScrollArea::eventFilter(watched, event);
}

} // namespace rendering
