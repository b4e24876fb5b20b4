/*
 * Draws a symbol, a text or both by hand and reports sizes to match. The size hints measure the
 * text through textWidth(), shownText() works out what fits the present width, and paintEvent()
 * draws that result, so padding, gap and text limit must stay in step between them. Focus and
 * enabled changes affect only the painting.
 */
#include "ai/panel/PanelButton.h"

#include "ui/SymbolTable.h"
#include "ui/VarnelTheme.h"
#include "ui/views/RoundedSurface.h"
#include "ui/views/SymbolButton.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace ai::panel {

namespace {

constexpr int kGap = 6;

} // namespace

PanelButton::PanelButton(
    const QString &symbol, const QString &text, const QFont &font, const Look &look, QWidget *parent)
    : ui::ReturnClickButton(parent), m_symbol(symbol), m_look(look)
{
    setFont(font);
    setText(text);
    if (!text.isEmpty())
        setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Maximum lets a layout squeeze the button below its size hint, which suits only a text that
    // may be elided; without a limit the width is fixed.
    setSizePolicy(look.maximumTextWidth > 0 ? QSizePolicy::Maximum : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PanelButton::setSymbol(const QString &symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

int PanelButton::textWidth() const
{
    if (text().isEmpty())
        return 0;
    // Rounded up: the whole-pixel advance can fall short of the text's real width by a fraction,
    // and the elision below then cut a name that fits ("OpenAI" drawn as "Open…").
    const int width = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text())));
    // Capped at the limit, so a result equal to the limit can also mean a longer text.
    return m_look.maximumTextWidth > 0 ? std::min(width, m_look.maximumTextWidth) : width;
}

QString PanelButton::shownText() const
{
    if (m_look.maximumTextWidth <= 0)
        return text();
    const int symbol = m_symbol.isEmpty() ? 0 : m_look.symbolPoints + kGap;
    // What padding, symbol and gap leave for the text: a button 120 wide with padding 10 and a
    // 14-point symbol has 120 - 20 - 20 = 80, or the text limit if that is smaller.
    const int room = std::min(m_look.maximumTextWidth, width() - 2 * m_look.horizontalPadding - symbol);
    // A text measured at the limit goes to elision even when the room suffices, because the capped
    // width cannot tell an exact fit from a longer text.
    if (room >= textWidth() && textWidth() < m_look.maximumTextWidth)
        return text();
    return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(room, 0));
}

QSize PanelButton::minimumSizeHint() const
{
    // A text that may be cut short lets the button narrow down to a few letters.
    QSize hint = sizeHint();
    // Swaps the text's width for at most four average letters; a shorter text keeps its own width.
    // A hint of 150 with a text of 100 and letters of 7 gives 150 - 100 + 28 = 78.
    if (m_look.maximumTextWidth > 0)
        hint.setWidth(hint.width() - textWidth() + std::min(textWidth(), fontMetrics().averageCharWidth() * 4));
    return hint;
}

QSize PanelButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int symbol = m_symbol.isEmpty() ? 0 : m_look.symbolPoints;
    const int textWidth = this->textWidth();
    const int gap = symbol > 0 && textWidth > 0 ? kGap : 0;
    const int height = std::max({m_look.minimumHeight, metrics.height(), symbol});
    // A symbol alone keeps a little room around it for the focus ring.
    const int padding = m_look.horizontalPadding > 0 ? m_look.horizontalPadding : 4;
    // A lone 14-point symbol with no padding, capsule or minimum height, in a font 16 high, gives
    // 8 + 14 = 22 by 16 + 4 = 20.
    return {2 * padding + symbol + gap + textWidth, height + (m_look.capsule ? 0 : 4)};
}

void PanelButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    const qreal radius = box.height() / 2;
    if (m_look.capsule)
        painter.fillPath(ui::RoundedSurface::outline(box, radius), ui::VarnelTheme::color(*m_look.capsule));
    // Set after the capsule is filled, so only symbol and text fade. Disabled takes precedence
    // over pressed.
    painter.setOpacity(!isEnabled() ? 0.4 : isDown() ? 0.6 : 1.0);
    const QColor color = ui::VarnelTheme::color(m_look.color);
    const int symbolPoints = m_symbol.isEmpty() ? 0 : m_look.symbolPoints;
    if (m_look.symbolAfterText && symbolPoints > 0) {
        const QString shown = shownText();
        const int width = fontMetrics().horizontalAdvance(shown);
        // Centres text, gap and symbol as one group: in a width of 100, a text of 50 and a
        // 14-point symbol start at (100 - 70) / 2 = 15.
        const qreal x = (this->width() - (width + kGap + symbolPoints)) / 2.0;
        painter.setPen(color);
        painter.setFont(font());
        painter.drawText(QRectF(x, 0, width + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
        const QImage image = ui::symbolImage(m_symbol, symbolPoints, color, devicePixelRatioF());
        if (!image.isNull())
            painter.drawImage(QPointF(x + width + kGap, (height() - symbolPoints) / 2.0), image);
    } else {
        ui::drawCentredSymbolAndText(painter, *this, m_symbol, symbolPoints, shownText(), kGap, color);
    }
    // Restored so that the focus ring is drawn at full strength.
    painter.setOpacity(1.0);
    if (hasFocus() && m_keyboardFocus) {
        painter.setPen(QPen(ui::VarnelTheme::color(ui::NamedColor::VAccent), 2.0));
        painter.setBrush(Qt::NoBrush);
        // The inset of 1 keeps the 2-wide stroke inside the widget, where it is not clipped.
        painter.drawPath(ui::RoundedSurface::outline(box.adjusted(1, 1, -1, -1), std::max<qreal>(radius - 1, 6)));
    }
}

void PanelButton::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // Other reasons, such as a mouse click, clear the flag, so the button can have focus without
    // showing a ring.
    m_keyboardFocus
        = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void PanelButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

} // namespace ai::panel
