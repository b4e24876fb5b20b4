/*
 * Draws one bar button by hand and reports the size that drawing needs. The setters and event
 * handlers change the state; paintEvent reads it afresh each time and lays out symbol, gap and
 * text from it. sizeHint adds up the same parts under the same content rules, so the two must be
 * changed together.
 */
#include "StudyToolbarButton.h"

#include "ui/SymbolTable.h"
#include "ui/VarnelTheme.h"
#include "ui/views/RoundedSurface.h"

#include <QFocusEvent>
#include <QPainter>

namespace study {

namespace {

constexpr int kToolbarSymbolPoints = 18;
constexpr int kToolbarSpacing = 6;
constexpr int kToolbarPadding = 8;

} // namespace

StudyToolbarButton::StudyToolbarButton(
    Content content, const QString &symbol, const QString &text, ui::NamedColor color, QWidget *parent)
    : ui::ReturnClickButton(parent), m_content(content), m_symbol(symbol), m_color(color)
{
    setText(text);
    // Set for SymbolOnly too: its text is not painted, so this name is how a screen reader can
    // tell the button apart.
    setAccessibleName(text);
    setFont(ui::VarnelTheme::font(ui::TextStyle::Body));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(36);
}

void StudyToolbarButton::setSymbol(const QString &symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    // A repaint is enough, since each symbol gets the same width and the size hint stays as it
    // was.
    update();
}

void StudyToolbarButton::setColor(ui::NamedColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void StudyToolbarButton::setSquareFrame(int points)
{
    m_squareFrame = points;
    setFixedSize(points, points);
}

QSize StudyToolbarButton::sizeHint() const
{
    if (m_squareFrame > 0)
        return {m_squareFrame, m_squareFrame};
    // With a text 40 wide, SymbolAndText gives 16 + 18 + 6 + 40 = 80. SymbolOnly gives 16 + 18 =
    // 34, which the floor of 36 raises.
    int width = 2 * kToolbarPadding;
    if (m_content != Content::TextOnly)
        width += kToolbarSymbolPoints;
    if (m_content == Content::SymbolAndText)
        width += kToolbarSpacing;
    if (m_content != Content::SymbolOnly)
        width += fontMetrics().horizontalAdvance(text());
    return {std::max(width, 36), 36};
}

void StudyToolbarButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = ui::VarnelTheme::color(m_color);
    painter.setOpacity(!isEnabled() ? 0.35 : isDown() ? 0.6 : 1.0);

    const int textWidth = m_content == Content::SymbolOnly ? 0 : fontMetrics().horizontalAdvance(text());
    const int symbolWidth = m_content == Content::TextOnly ? 0 : kToolbarSymbolPoints;
    const int gap = m_content == Content::SymbolAndText ? kToolbarSpacing : 0;
    // Centres the content as one block: 64 wide in a width of 100, it starts at 18 and its text at
    // 18 + 18 + 6 = 42.
    qreal x = (width() - (symbolWidth + gap + textWidth)) / 2.0;
    if (symbolWidth > 0) {
        const QImage image = ui::symbolImage(m_symbol, kToolbarSymbolPoints, color, devicePixelRatioF());
        if (!image.isNull())
            painter.drawImage(QPointF(x, (height() - kToolbarSymbolPoints) / 2.0), image);
        // Advances even when the image is null, so the text keeps its place.
        x += symbolWidth + gap;
    }
    if (textWidth > 0) {
        painter.setPen(color);
        painter.setFont(font());
        painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
    // The focus ring is drawn at full strength even while the button is pressed.
    painter.setOpacity(1.0);
    if (hasFocus() && m_keyboardFocus) {
        painter.setPen(QPen(ui::VarnelTheme::color(ui::NamedColor::VAccent), 2.0));
        painter.setBrush(Qt::NoBrush);
        // The inset of 1 is half the pen width, which keeps the stroke inside the widget.
        painter.drawPath(ui::RoundedSurface::outline(QRectF(rect()).adjusted(1, 1, -1, -1), 10));
    }
}

void StudyToolbarButton::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // Worked out anew at each focus gain, so focus that comes by a click or a window activation
    // shows no ring.
    m_keyboardFocus
        = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void StudyToolbarButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

} // namespace study
