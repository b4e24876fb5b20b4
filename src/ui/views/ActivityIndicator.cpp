/*
 * Paints a faint ring with a brighter arc whose position comes from an animation running from 0 to
 * 1. Each new value schedules a repaint, and paintEvent() reads the current value and theme
 * colour. The animation runs only between the show and hide events.
 */
#include "ActivityIndicator.h"

#include "ui/VarnelTheme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace ui {

ActivityIndicator::ActivityIndicator(NamedColor color, int size, QWidget *parent)
    : QWidget(parent), m_color(color), m_animation(new QVariantAnimation(this))
{
    setFixedSize(size, size);
    setAccessibleName(tr("In progress"));
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(900);
    // Loops without end; hideEvent() stops it, which spares a hidden widget the repaints.
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void ActivityIndicator::paint(QPainter &painter, const QRectF &box, const QColor &color, qreal turn)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(box.width(), box.height());
    const qreal thickness = std::max<qreal>(1.5, side / 9);
    // A pen straddles its path, so the circle is inset by half the thickness. Side 20 gives a
    // stroke of about 2.2 and a circle about 17.8 across.
    const QRectF square(box.center().x() - side / 2 + thickness / 2, box.center().y() - side / 2 + thickness / 2,
        side - thickness, side - thickness);
    QColor track = color;
    track.setAlphaF(0.2 * color.alphaF());
    painter.setPen(QPen(track, thickness));
    painter.drawEllipse(square);
    painter.setPen(QPen(color, thickness, Qt::SolidLine, Qt::RoundCap));
    // Angles count in sixteenths of a degree, counter-clockwise from three o'clock; the minus
    // makes it turn clockwise. A turn of 0.25 starts at -1440, six o'clock.
    painter.drawArc(square, int(-turn * 360 * 16), 100 * 16);
    painter.restore();
}

void ActivityIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), VarnelTheme::color(m_color), m_animation->currentValue().toReal());
}

void ActivityIndicator::showEvent(QShowEvent *event)
{
    m_animation->start();
    QWidget::showEvent(event);
}

void ActivityIndicator::hideEvent(QHideEvent *event)
{
    m_animation->stop();
    QWidget::hideEvent(event);
}

} // namespace ui
