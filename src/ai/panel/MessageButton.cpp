/*
 * Measures and paints a flat button from one font's metrics: the symbol is as tall as a text line,
 * and an optional trailing symbol is two thirds of that. sizeHint and paintEvent add up the same
 * paddings, gaps and text advance separately, so a change to one has to be made in the other or
 * the content no longer fits the widget. The setters store the new content and then ask for both a
 * new layout and a repaint, because the fixed size policy ties the width to the hint.
 */
#include "ai/panel/MessageButton.h"

#include "ui/SymbolTable.h"
#include "ui/VarnelTheme.h"
#include "ui/views/RoundedSurface.h"

#include <QFocusEvent>
#include <QPainter>

namespace ai::panel {

namespace {

constexpr int kMinimumHeight = 44;
constexpr int kGap = 5;
constexpr int kPadding = 4;

// Multiplies before dividing, in whole numbers: a line height of 17 gives 34 / 3 = 11.
int trailingPoints(const QFontMetrics &metrics)
{
    return metrics.height() * 2 / 3;
}

} // namespace

MessageButton::MessageButton(
    const QString &symbol, const QString &text, const QFont &font, ui::NamedColor color, QWidget *parent)
    : ui::ReturnClickButton(parent), m_symbol(symbol), m_color(color)
{
    setFont(font);
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void MessageButton::setContent(const QString &symbol, const QString &text)
{
    // Setting the same content again costs neither a layout pass nor a repaint.
    if (symbol == m_symbol && text == this->text())
        return;
    m_symbol = symbol;
    setText(text);
    setAccessibleName(text);
    updateGeometry();
    update();
}

void MessageButton::setTrailingSymbol(const QString &symbol)
{
    if (symbol == m_trailing)
        return;
    m_trailing = symbol;
    updateGeometry();
    update();
}

QSize MessageButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int symbol = metrics.height();
    const int trailing = m_trailing.isEmpty() ? 0 : kGap + trailingPoints(metrics);
    // With a line height of 18, a text 40 wide and a trailing symbol: 8 + 18 + 5 + 40 + (5 + 12) =
    // 88.
    return {2 * kPadding + symbol + kGap + metrics.horizontalAdvance(text()) + trailing, kMinimumHeight};
}

void MessageButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = ui::VarnelTheme::color(m_color);
    // Disabled is tested first, so it wins over pressed.
    painter.setOpacity(!isEnabled() ? 0.35 : isDown() ? 0.6 : 1.0);
    const QFontMetrics metrics(font());
    const int symbol = metrics.height();
    qreal x = kPadding;
    const QImage image = ui::symbolImage(m_symbol, symbol, color, devicePixelRatioF());
    if (!image.isNull())
        painter.drawImage(QPointF(x, (height() - symbol) / 2.0), image);
    // Advances even when the symbol gave no image, so the text stays where sizeHint reserved room
    // for it.
    x += symbol + kGap;
    painter.setPen(color);
    painter.setFont(font());
    const int textWidth = metrics.horizontalAdvance(text());
    painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (!m_trailing.isEmpty()) {
        const int points = trailingPoints(metrics);
        const QImage chevron = ui::symbolImage(m_trailing, points, color, devicePixelRatioF());
        if (!chevron.isNull())
            painter.drawImage(QPointF(x + textWidth + kGap, (height() - points) / 2.0), chevron);
    }
    // The focus ring is drawn at full strength whatever the fade above.
    painter.setOpacity(1.0);
    if (hasFocus() && m_keyboardFocus) {
        painter.setPen(QPen(ui::VarnelTheme::color(ui::NamedColor::VAccent), 2.0));
        painter.setBrush(Qt::NoBrush);
        // Inset by one because the two-point pen straddles the path; on the bare rectangle its
        // outer half would be clipped.
        painter.drawPath(ui::RoundedSurface::outline(QRectF(rect()).adjusted(1, 1, -1, -1), 8));
    }
}

void MessageButton::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // Decided afresh at each focus gain, so focus taken by a mouse click clears the flag.
    m_keyboardFocus
        = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    ui::ReturnClickButton::focusInEvent(event);
}

} // namespace ai::panel
