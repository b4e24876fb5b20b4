/*
 * Paints one stored image, working out its size and place from the widget's current size at each
 * paint.
 */
#include "QuickLookImageView.h"

#include <QPainter>

namespace study {

QuickLookImageView::QuickLookImageView(QImage image, QWidget *parent) : QWidget(parent), m_image(std::move(image))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(80, 80);
}

QSize QuickLookImageView::sizeHint() const
{
    return m_image.size().boundedTo(QSize(900, 700));
}

void QuickLookImageView::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QSizeF size = m_image.size();
    // The limit is the smaller of widget and image on each axis: an 800x600 image in a 400x400
    // widget becomes 400x300, drawn at (0, 50).
    size = size.scaled(QSizeF(rect().size()).boundedTo(size), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0), size);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
}

} // namespace study
