/*
 * Paints a tinted symbol, a text or both over an optional plate, with a ring on top for keyboard
 * focus. The two constructors set up either a fixed-frame symbol or a bar button sized by its
 * content; later code tells them apart by m_content, m_disabled and whether m_frame is valid. The
 * symbol, colour and plate setters store a value and request a repaint, and paintEvent looks the
 * theme colours up again on each paint. focusInEvent records how focus arrived, which paintEvent
 * needs to decide on the ring.
 */
#include "SymbolButton.h"

#include "ui/SymbolTable.h"
#include "ui/VarnelTheme.h"
#include "ui/views/RoundedSurface.h"

#include <QFocusEvent>
#include <QPainter>

namespace ui {

namespace {

constexpr int kBarSymbolPoints = 18;
constexpr int kBarSpacing = 6;
constexpr int kBarPadding = 8;
constexpr int kBarHeight = 36;

} // namespace

SymbolButton::SymbolButton(const QString &symbol, int points, ui::NamedColor color, QSize frame, QWidget *parent)
    : ui::ReturnClickButton(parent), m_symbol(symbol), m_points(points), m_color(color), m_frame(frame)
{
    setFixedSize(frame);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

// m_frame stays invalid here, which makes sizeHint measure the content until setSquareFrame
// supplies a size.
SymbolButton::SymbolButton(
    Content content, const QString &symbol, const QString &text, ui::NamedColor color, QWidget *parent)
    : ui::ReturnClickButton(parent), m_content(content), m_symbol(symbol), m_points(kBarSymbolPoints), m_color(color),
      m_disabled(Disabled::Dimmed)
{
    setText(text);
    setAccessibleName(text);
    setFont(ui::VarnelTheme::font(ui::TextStyle::Body));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(kBarHeight);
}

void SymbolButton::setSymbol(const QString &symbol)
{
    if (symbol == m_symbol)
        return;
    // The symbol's share of the width comes from m_points, so a new name needs a repaint but no
    // new layout.
    m_symbol = symbol;
    update();
}

void SymbolButton::setColor(ui::NamedColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void SymbolButton::setPlate(ui::NamedColor fill, qreal radius)
{
    m_plate = fill;
    m_plateRadius = radius;
    update();
}

void SymbolButton::setSquareFrame(int points)
{
    // Storing the frame as well as fixing the size makes sizeHint return it instead of the
    // measured content.
    m_frame = QSize(points, points);
    setFixedSize(m_frame);
}

QSize SymbolButton::sizeHint() const
{
    if (m_frame.isValid())
        return m_frame;
    int width = 2 * kBarPadding;
    if (m_content != Content::TextOnly)
        width += m_points;
    if (m_content == Content::SymbolAndText)
        width += kBarSpacing;
    if (m_content != Content::SymbolOnly)
        width += fontMetrics().horizontalAdvance(text());
    // With a text 50 wide, symbol and text give 16 + 18 + 6 + 50 = 90. A symbol alone gives 16 +
    // 18 = 34, raised to 36 so the button is never narrower than it is high.
    return {std::max(width, kBarHeight), kBarHeight};
}

void SymbolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (m_plate)
        painter.fillPath(ui::RoundedSurface::outline(box, m_plateRadius), ui::VarnelTheme::color(*m_plate));
    const QColor color = ui::VarnelTheme::color(m_color);
    // Dimming takes precedence over the pressed fade. The plate is already painted, so neither
    // affects it.
    painter.setOpacity(!isEnabled() && m_disabled == Disabled::Dimmed ? 0.35 : isDown() ? 0.6 : 1.0);

    drawCentredSymbolAndText(painter, *this, m_symbol, m_content == Content::TextOnly ? 0 : m_points,
        m_content == Content::SymbolOnly ? QString() : text(), kBarSpacing, color);
    // Full opacity again, or the ring would fade with a pressed button.
    painter.setOpacity(1.0);
    if (hasFocus() && m_keyboardFocus) {
        painter.setPen(QPen(ui::VarnelTheme::color(ui::NamedColor::VAccent), 2.0));
        painter.setBrush(Qt::NoBrush);
        // The inset of 1 keeps the 2-wide stroke inside the widget. The ring follows the plate's
        // corners, but with a radius of at least 10.
        painter.drawPath(ui::RoundedSurface::outline(box.adjusted(1, 1, -1, -1), std::max<qreal>(m_plateRadius, 10)));
    }
}

void SymbolButton::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // Any other reason, such as a mouse click or the window becoming active, clears the flag, so
    // the ring is not drawn then.
    m_keyboardFocus
        = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void SymbolButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange && m_disabled == Disabled::Dimmed)
        update();
    QAbstractButton::changeEvent(event);
}

void drawCentredSymbolAndText(QPainter &painter, const QWidget &widget, const QString &symbol, int symbolPoints,
    const QString &text, int gap, const QColor &color)
{
    const int textWidth = text.isEmpty() ? 0 : widget.fontMetrics().horizontalAdvance(text);
    const int between = symbolPoints > 0 && textWidth > 0 ? gap : 0;
    // In a widget 90 wide, 18 + 6 + 50 = 74 leaves x = 8: the symbol starts at 8 and the text at
    // 32.
    qreal x = (widget.width() - (symbolPoints + between + textWidth)) / 2.0;
    if (symbolPoints > 0) {
        const QImage image = symbolImage(symbol, symbolPoints, color, widget.devicePixelRatioF());
        // A missing image is skipped but its space is kept, so the text stays where it would be
        // beside a symbol.
        if (!image.isNull())
            painter.drawImage(QPointF(x, (widget.height() - symbolPoints) / 2.0), image);
        x += symbolPoints + between;
    }
    if (textWidth > 0) {
        painter.setPen(color);
        painter.setFont(widget.font());
        painter.drawText(QRectF(x, 0, textWidth + 1, widget.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    }
}

} // namespace ui
