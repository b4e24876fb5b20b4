/*
 * Paints a filled rounded shape and, if set, a border over it. The setters only store a value and
 * schedule a repaint, and paintEvent() works out radius and colours afresh each time, so a resize
 * or a change of theme colour shows at the next paint.
 */
#include "RoundedSurface.h"

#include "ui/VarnelTheme.h"

#include <QPainter>
#include <QPainterPath>

namespace ui {

RoundedSurface::RoundedSurface(NamedColor fill, qreal radius, QWidget *parent)
    : QWidget(parent), m_fill(fill), m_radius(radius)
{ }

void RoundedSurface::setFill(NamedColor fill, qreal opacity)
{
    m_fill = fill;
    m_fillOpacity = opacity;
    update();
}

void RoundedSurface::setBorder(std::optional<NamedColor> border, qreal opacity)
{
    m_border = border;
    m_borderOpacity = opacity;
    update();
}

void RoundedSurface::setRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void RoundedSurface::setShape(Shape shape)
{
    m_shape = shape;
    update();
}

QPainterPath RoundedSurface::outline(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    // Limits the radius to half the shorter side: a 40 by 20 box with radius 18 gets 10.
    const qreal r = std::min({radius, rect.width() / 2, rect.height() / 2});
    path.addRoundedRect(rect, r, r);
    return path;
}

void RoundedSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const qreal radius = m_shape == Shape::Capsule ? box.height() / 2 : m_radius;
    QColor fill = VarnelTheme::color(m_fill);
    // The opacity scales the theme colour's own alpha instead of replacing it, so 0.5 on a
    // half-transparent colour gives 0.25.
    fill.setAlphaF(fill.alphaF() * m_fillOpacity);
    painter.fillPath(outline(box, radius), fill);
    if (m_border) {
        // A 1-point line inside the shape: stroke the outline inset by half the line width.
        QColor border = VarnelTheme::color(*m_border);
        border.setAlphaF(border.alphaF() * m_borderOpacity);
        painter.setPen(QPen(border, 1.0));
        painter.setBrush(Qt::NoBrush);
        // Half a point less radius keeps the border parallel to the edge of the fill; the floor of
        // 0 covers square surfaces.
        painter.drawPath(outline(box.adjusted(0.5, 0.5, -0.5, -0.5), std::max<qreal>(0, radius - 0.5)));
    }
}

} // namespace ui
