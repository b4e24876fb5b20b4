/*
 * Draws a button as coloured text only, sized from its font metrics. sizeHint and paintEvent share
 * the same 4-unit side margin and must change together. The focus ring depends on the reason that
 * focusInEvent records.
 */
#include "TextLinkButton.h"

#include "ui/VarnelTheme.h"
#include "ui/views/RoundedSurface.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QPainter>

namespace ui {

TextLinkButton::TextLinkButton(const QString &text, const QFont &font, ui::NamedColor color, QWidget *parent)
    : ui::ReturnClickButton(parent), m_color(color)
{
    setText(text);
    setFont(font);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // A layout keeps the button at its size hint, so the clickable area does not stretch beyond
    // the text and its margins.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TextLinkButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The extra 8 is the margin of 4 on each side used in painting. A font 20 high gives 28,
    // raised to 32; one 30 high gives 38.
    return {metrics.horizontalAdvance(text()) + 8, std::max(32, metrics.height() + 8)};
}

void TextLinkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isDown() ? 0.6 : 1.0);
    painter.setFont(font());
    painter.setPen(ui::VarnelTheme::color(m_color));
    painter.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (hasFocus() && m_keyboardFocus) {
        // Undoes the pressed fade so the ring is drawn at full strength.
        painter.setOpacity(1.0);
        painter.setPen(QPen(ui::VarnelTheme::color(ui::NamedColor::VAccent), 2.0));
        painter.drawPath(ui::RoundedSurface::outline(QRectF(rect()).adjusted(1, 1, -1, -1), 6));
    }
}

void TextLinkButton::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // Focus gained by mouse or by window activation leaves this false, and no ring appears.
    m_keyboardFocus
        = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

} // namespace ui
