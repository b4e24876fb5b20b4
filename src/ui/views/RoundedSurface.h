#pragma once

// RoundedSurface: a container drawn as a rounded rectangle filled with a theme colour (or the
// brand gradient) and outlined by a 1-point border inside the shape. Cards, panels, notices,
// chips and capsules are built on it. Thread: GUI thread.

#include "ui/NamedColor.h"

#include <QPainterPath>
#include <QWidget>

#include <optional>

namespace ui {

class RoundedSurface : public QWidget
{
    Q_OBJECT
public:
    enum class Shape {
        RoundedRectangle,
        Capsule, // radius of half the height
    };

    explicit RoundedSurface(NamedColor fill, qreal radius, QWidget *parent = nullptr);

    void setFill(NamedColor fill, qreal opacity = 1.0);
    NamedColor fill() const { return m_fill; }
    void setBorder(std::optional<NamedColor> border, qreal opacity = 1.0);
    std::optional<NamedColor> border() const { return m_border; }
    void setRadius(qreal radius);
    void setShape(Shape shape);

    // The rounded outline of a rectangle, as painted (continuous corners are approximated by
    // circular ones).
    static QPainterPath outline(const QRectF &rect, qreal radius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    NamedColor m_fill;
    qreal m_fillOpacity = 1.0;
    std::optional<NamedColor> m_border;
    qreal m_borderOpacity = 1.0;
    qreal m_radius;
    Shape m_shape = Shape::RoundedRectangle;
};

} // namespace ui
