/*
 * Paints a rounded plate as a button and sizes it from whatever layout its owner installs on it.
 * Height follows width: the layout is asked how tall it is at a given width, and the minimum
 * height is the floor. The focus handlers note whether the keyboard brought the focus, which
 * decides whether paintEvent adds a ring.
 */
#include "FlashcardButton.h"

#include "ui/VarnelTheme.h"
#include "ui/views/RoundedSurface.h"

#include <QFocusEvent>
#include <QLayout>
#include <QPainter>

#include <algorithm>

namespace ai::summaries::views {

FlashcardButton::FlashcardButton(QWidget *parent) : ui::ReturnClickButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    // Without this flag a parent layout wouldn't ask heightForWidth, and wrapped text on a narrow
    // card could be cut off.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumHeight(minimumHeight);
}

QSize FlashcardButton::sizeHint() const
{
    // Until a layout is installed there is nothing to measure, so a fixed width stands in.
    const QSize hint = layout() ? layout()->sizeHint() : QSize(200, minimumHeight);
    return {hint.width(), std::max(minimumHeight, heightForWidth(hint.width()))};
}

QSize FlashcardButton::minimumSizeHint() const
{
    return {120, minimumHeight};
}

int FlashcardButton::heightForWidth(int width) const
{
    // Content needing 150 gives 150; content needing 60 gives 110.
    return std::max(minimumHeight, layout() ? layout()->totalHeightForWidth(width) : 0);
}

void FlashcardButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath plate = ui::RoundedSurface::outline(QRectF(rect()), 12);
    painter.fillPath(plate, ui::VarnelTheme::color(ui::NamedColor::VSurfaceMuted));
    // A faint black laid over the plate darkens it while the button is held down.
    if (isDown())
        painter.fillPath(plate, QColor(0, 0, 0, 20));
    if (m_keyboardFocus) {
        painter.setPen(QPen(ui::VarnelTheme::color(ui::NamedColor::VAccentText), 2));
        // The pen is 2 wide, so a path 1 inside the edge keeps the whole stroke within the widget;
        // the radius drops from 12 to 11 to stay parallel to the plate's corner.
        painter.drawPath(ui::RoundedSurface::outline(QRectF(rect()).adjusted(1, 1, -1, -1), 11));
    }
}

void FlashcardButton::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    m_keyboardFocus
        = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    ui::ReturnClickButton::focusInEvent(event);
    update();
}

void FlashcardButton::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    ui::ReturnClickButton::focusOutEvent(event);
    update();
}

} // namespace ai::summaries::views
