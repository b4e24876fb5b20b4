#pragma once

// QuickLookImageView: one image drawn whole in the space it gets (scaled down, never up past its
// own size, aspect kept, centred). Read by assistive technologies by its accessible name.
// Thread: GUI thread.

#include <QImage>
#include <QWidget>

namespace study {

class QuickLookImageView : public QWidget
{
    Q_OBJECT
public:
    explicit QuickLookImageView(QImage image, QWidget *parent = nullptr);

    const QImage &image() const { return m_image; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
};

} // namespace study
