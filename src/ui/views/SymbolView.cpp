/*
 * Shows a single themed symbol centred in a fixed-size widget, over a filled circle if one was
 * set. The setters only store state and request a repaint; paintEvent fetches the image for the
 * current colour and screen density.
 */
#include "SymbolView.h"

#include "ui/SymbolTable.h"
#include "ui/VarnelTheme.h"

#include <QPainter>

namespace ui {

SymbolView::SymbolView(const QString &symbol, int points, NamedColor color, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_points(points), m_color(color), m_frame(points, points)
{
    setFixedSize(m_frame);
    // Mouse events pass through to the widget underneath, so the symbol can sit on a clickable
    // parent.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolView::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    update();
}

void SymbolView::setColor(NamedColor color, qreal opacity)
{
    // Both values are replaced together: a call without an opacity puts it back to 1.0.
    m_color = color;
    m_opacity = opacity;
    update();
}

void SymbolView::setFrame(QSize frame, std::optional<NamedColor> circle)
{
    m_frame = frame;
    // Omitting the circle removes one set earlier.
    m_circle = circle;
    setFixedSize(frame);
    update();
}

QSize SymbolView::sizeHint() const
{
    return m_frame;
}

void SymbolView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_circle) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(VarnelTheme::color(*m_circle));
        painter.drawEllipse(QRectF(rect()));
    }
    // The circle is painted by now, so it shows at full opacity and even when the symbol has no
    // image.
    const QImage image = symbolImage(m_symbol, m_points, VarnelTheme::color(m_color), devicePixelRatioF());
    if (image.isNull())
        return;
    painter.setOpacity(m_opacity);
    // An 18-point symbol in a 40 by 40 frame starts at (40 - 18) / 2 = 11 on both axes.
    const QPointF origin((width() - m_points) / 2.0, (height() - m_points) / 2.0);
    painter.drawImage(origin, image);
}

} // namespace ui
