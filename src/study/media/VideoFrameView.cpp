/*
 * Keeps the latest frame from its sink and draws it at the next paint, so several frames arriving
 * between two paints cost one conversion.
 */
#include "VideoFrameView.h"

#include <QPainter>
#include <QVideoSink>

namespace study {

VideoFrameView::VideoFrameView(QWidget *parent) : QWidget(parent), m_sink(new QVideoSink(this))
{
    // paintEvent() fills the whole widget first, so Qt need not erase it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(160, 90);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &VideoFrameView::setFrame);
}

void VideoFrameView::clear()
{
    m_frame = QVideoFrame();
    m_frameCount = 0;
    update();
}

void VideoFrameView::setFrame(const QVideoFrame &frame)
{
    m_frame = frame;
    // An invalid frame blanks the view but is neither counted nor announced.
    if (frame.isValid()) {
        ++m_frameCount;
        Q_EMIT frameShown();
    }
    update();
}

void VideoFrameView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!m_frame.isValid())
        return;
    const QImage image = QVideoFrame(m_frame).toImage();
    if (image.isNull())
        return;
    // A 1920x1080 frame in an 800x600 widget becomes 800x450 at (0, 75); small frames are
    // enlarged.
    const QSizeF size = QSizeF(image.size()).scaled(QSizeF(rect().size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0), size);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
}

} // namespace study
