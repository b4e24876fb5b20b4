#include "ai/panel/PanelButton.h"

#include "ui/SymbolTable.h"
#include "ui/VarnelTheme.h"
#include "ui/views/RoundedSurface.h"
#include "ui/views/SymbolButton.h"

#include <QFocusEvent>
#include <QPainter>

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
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PanelButton::setSymbol(const QString &symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

QSize PanelButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int symbol = m_symbol.isEmpty() ? 0 : m_look.symbolPoints;
    const int textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    const int gap = symbol > 0 && textWidth > 0 ? kGap : 0;
    const int height = std::max({m_look.minimumHeight, metrics.height(), symbol});
    // A symbol alone keeps a little room around it for the focus ring.
    const int padding = m_look.horizontalPadding > 0 ? m_look.horizontalPadding : 4;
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
    painter.setOpacity(!isEnabled() ? 0.4 : isDown() ? 0.6 : 1.0);
    const QColor color = ui::VarnelTheme::color(m_look.color);
    ui::drawCentredSymbolAndText(
        painter, *this, m_symbol, m_symbol.isEmpty() ? 0 : m_look.symbolPoints, text(), kGap, color);
    painter.setOpacity(1.0);
    if (hasFocus() && m_keyboardFocus) {
        painter.setPen(QPen(ui::VarnelTheme::color(ui::NamedColor::VAccent), 2.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(ui::RoundedSurface::outline(box.adjusted(1, 1, -1, -1), std::max<qreal>(radius - 1, 6)));
    }
}

void PanelButton::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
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
