#pragma once

// ScreenScrollArea: the scrolling column of a browsing screen: no frame, the screen's background
// showing through, a slim themed scroll bar, and a content column at most `maximumWidth` wide,
// centred, with side and bottom margins. Scrolling (wheel, keys, bar) is the only way to move it;
// the content's height follows its width.
// Thread: GUI thread.

#include <QScrollArea>

class QVBoxLayout;

namespace ui {

class ScreenScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    ScreenScrollArea(int maximumWidth, QWidget *parent = nullptr);

    // The column the screen fills.
    QVBoxLayout *column() const { return m_column; }
    QWidget *columnWidget() const { return m_columnWidget; }
    void setSideMargin(int margin);
    void setMargins(int top, int side, int bottom);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColors();

    QWidget *m_columnWidget;
    QVBoxLayout *m_column;
    int m_top = 0;
    int m_bottom = 28;
};

} // namespace ui
