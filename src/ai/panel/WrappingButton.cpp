/*
 * Draws a secondary-style button whose label wraps, and reports the height that the wrapped label
 * needs. Measuring and painting share the same padding and text flags, so the lines break in the
 * same places in both. A change to one side has to be made to the other.
 */
#include "ai/panel/WrappingButton.h"

#include "ui/VarnelTheme.h"
#include "ui/views/RoundedSurface.h"
#include "ui/views/VarnelButtonStyle.h"

#include <QFocusEvent>
#include <QPainter>

namespace ai::panel {

namespace {

constexpr int kHorizontalPadding = 16;
constexpr qreal kRadius = 14;

constexpr auto kFlags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap;

} // namespace

WrappingButton::WrappingButton(const QString &text, QWidget *parent) : ui::ReturnClickButton(parent)
{
    setText(text);
    setAccessibleName(text);
    setFont(ui::VarnelTheme::font(17, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag a layout would not ask heightForWidth(), and a wrapped label would not get
    // its extra height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QRect WrappingButton::textBounds(int width) const
{
    // A width of 200 leaves 168 for the text. The minimum of 1 keeps the rectangle valid for
    // widths up to the padding, and its height of 100000 is just a generous bound for the wrapped
    // lines.
    const int inner = std::max(1, width - 2 * kHorizontalPadding);
    return fontMetrics().boundingRect(QRect(0, 0, inner, 100000), kFlags, text());
}

int WrappingButton::heightForWidth(int width) const
{
    const int padding = ui::VarnelButtonStyle::verticalPadding(ui::VarnelButtonStyle::Kind::Secondary);
    return textBounds(width).height() + 2 * padding;
}

QSize WrappingButton::sizeHint() const
{
    // Prefers the whole label on one line; a narrower width makes the text wrap and the button
    // grow taller.
    const int width = fontMetrics().horizontalAdvance(text()) + 2 * kHorizontalPadding;
    return {width, heightForWidth(width)};
}

QSize WrappingButton::minimumSizeHint() const
{
    // As narrow as the longest word.
    return {fontMetrics().averageCharWidth() * 8 + 2 * kHorizontalPadding, heightForWidth(200)};
}

void WrappingButton::paintEvent(QPaintEvent *)
{
    using Style = ui::VarnelButtonStyle;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool pressed = isDown();
    // The opacity holds for all that is painted below, the label and the focus ring included, so a
    // disabled button fades as a whole.
    painter.setOpacity(Style::opacity(Style::Kind::Secondary, pressed) * (isEnabled() ? 1.0 : 0.45));
    const QRectF box(rect());
    painter.fillPath(ui::RoundedSurface::outline(box, kRadius),
        ui::VarnelTheme::color(Style::backgroundColor(Style::Kind::Secondary, pressed)));
    QColor border = ui::VarnelTheme::color(ui::NamedColor::VAccent);
    border.setAlphaF(0.35);
    painter.setPen(QPen(border, 1.0));
    // Inset by half the pen width so the border falls inside the box, with the radius reduced to
    // stay parallel to the fill. The focus ring does the same with a pen of 2 and an inset of 1.
    painter.drawPath(ui::RoundedSurface::outline(box.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5));
    if (hasFocus() && m_keyboardFocus) {
        painter.setPen(QPen(ui::VarnelTheme::color(ui::NamedColor::VAccent), 2.0));
        painter.drawPath(ui::RoundedSurface::outline(box.adjusted(1, 1, -1, -1), kRadius - 1));
    }
    painter.setPen(ui::VarnelTheme::color(Style::labelColor(Style::Kind::Secondary)));
    painter.setFont(font());
    painter.drawText(rect().adjusted(kHorizontalPadding, 0, -kHorizontalPadding, 0), kFlags, text());
}

void WrappingButton::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // Set again on each focus change: focus from a click or from window activation clears the
    // flag, and the ring is not drawn.
    m_keyboardFocus
        = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

} // namespace ai::panel
