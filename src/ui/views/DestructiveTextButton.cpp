/*
 * The button is painted entirely by hand, so the base class supplies only behaviour and the
 * pressed, focus and enabled states that paintEvent() reads. The size hints and the painting share
 * one geometry: the 12-point text inset on each side is what sizeHint() adds as 24.
 */
#include "DestructiveTextButton.h"

#include "ui/VarnelTheme.h"
#include "ui/views/PushButton.h"
#include "ui/views/RoundedSurface.h"

#include <QPainter>

namespace ui {

DestructiveTextButton::DestructiveTextButton(const QString &text, QWidget *parent) : PushButton(text, parent)
{
    setFont(ui::VarnelTheme::font(17, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(text);
}

QSize DestructiveTextButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The 44-point floor wins until the font is taller than 28: a height of 22 gives 38, raised to
    // 44, while 34 gives 50.
    return {metrics.horizontalAdvance(text()) + 24, std::max(44, metrics.height() + 16)};
}

QSize DestructiveTextButton::minimumSizeHint() const
{
    // A title hinted at 300 wide may shrink to 120 and wrap, while one hinted at 90 keeps its 90.
    return {std::min(sizeHint().width(), 120), sizeHint().height()};
}

void DestructiveTextButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 1-point inset leaves room for the outer half, 0.75, of the 1.5-wide focus stroke.
    const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (isDown())
        painter.fillPath(ui::RoundedSurface::outline(area, 12), ui::VarnelTheme::color(ui::NamedColor::VSurfaceMuted));
    if (hasFocus()) {
        QPen pen(ui::VarnelTheme::color(ui::NamedColor::VAccentText));
        pen.setWidthF(1.5);
        painter.setPen(pen);
        painter.drawPath(ui::RoundedSurface::outline(area, 12));
    }
    QColor ink = ui::VarnelTheme::color(ui::NamedColor::VCoral);
    if (!isEnabled())
        ink.setAlphaF(0.45);
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignCenter | Qt::TextWordWrap, text());
}

} // namespace ui
