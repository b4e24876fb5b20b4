#pragma once

// HorizontalScroller: a horizontally scrolling area for content wider than its column (display
// formulas, code, tables). Its height follows the content, plus the scroll bar's when the content
// is wider; the content is aligned as asked when it fits.
//
// Thread: GUI thread. Takes ownership of the content widget.

#include <QScrollArea>

namespace rendering {

class HorizontalScroller : public QScrollArea
{
    Q_OBJECT
public:
    HorizontalScroller(QWidget *content, Qt::Alignment alignment, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Whether the content is wider than the area (and so scrolls).
    bool scrolls() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitHeight();
};

} // namespace rendering
