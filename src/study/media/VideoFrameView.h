#pragma once

// VideoFrameView: draws the frames of a video sink, whole and centred on black (letterboxed).
// Painted by the widget itself rather than a native video window: Qt 6.4's QVideoWidget leaves
// its inner window (and a frame-sized backing store) behind each time it is destroyed, and a
// native window does not show in grab(). Frames are converted to an image when painted.
//
// Thread: GUI thread. The sink is owned by the view; the media player only points at it.

#include <QVideoFrame>
#include <QWidget>

class QVideoSink;

namespace study {

class VideoFrameView : public QWidget
{
    Q_OBJECT
public:
    explicit VideoFrameView(QWidget *parent = nullptr);

    QVideoSink *videoSink() const { return m_sink; }
    // Frames shown since the view was made or cleared.
    int frameCount() const { return m_frameCount; }
    // Forgets the shown frame (a new video starts black).
    void clear();

Q_SIGNALS:
    void frameShown();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setFrame(const QVideoFrame &frame);

    QVideoSink *m_sink;
    QVideoFrame m_frame;
    int m_frameCount = 0;
};

} // namespace study
