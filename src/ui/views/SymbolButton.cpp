#include "SymbolButton.h"

#include "ui/SymbolTable.h"
#include "ui/VarnelTheme.h"
#include "ui/views/RoundedSurface.h"

#include <QFocusEvent>
#include <QPainter>

namespace ui {

SymbolButton::SymbolButton(const QString &symbol, int points, ui::NamedColor color, QSize frame, QWidget *parent)
    : ui::ReturnClickButton(parent), m_symbol(symbol), m_points(points), m_color(color), m_frame(frame)
{
    setFixedSize(frame);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void SymbolButton::setSymbol(const QString &symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

void SymbolButton::setPlate(ui::NamedColor fill, qreal radius)
{
    m_plate = fill;
    m_plateRadius = radius;
    update();
}

void SymbolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (m_plate)
        painter.fillPath(ui::RoundedSurface::outline(box, m_plateRadius), ui::VarnelTheme::color(*m_plate));
    painter.setOpacity(isDown() ? 0.6 : 1.0);
    const QImage image = ui::symbolImage(m_symbol, m_points, ui::VarnelTheme::color(m_color), devicePixelRatioF());
    if (!image.isNull())
        painter.drawImage(QPointF((width() - m_points) / 2.0, (height() - m_points) / 2.0), image);
    painter.setOpacity(1.0);
    if (hasFocus() && m_keyboardFocus) {
        painter.setPen(QPen(ui::VarnelTheme::color(ui::NamedColor::VAccent), 2.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(ui::RoundedSurface::outline(box.adjusted(1, 1, -1, -1), std::max<qreal>(m_plateRadius, 10)));
    }
}

void SymbolButton::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    m_keyboardFocus
        = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

} // namespace ui
