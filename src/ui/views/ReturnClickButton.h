#pragma once

// ReturnClickButton: the base of our own drawn buttons (cards, rows, links, symbol and toolbar
// buttons). Return and Enter click it at once, with any modifier, as Space does, so a learner who
// reached it with Tab can press it with the key they expect. The style-drawn PushButton and
// ToolButton follow ReturnKey.h instead; this covers the buttons that paint themselves.
//
// Thread: GUI thread. Ownership: as any QWidget.

#include <QAbstractButton>

namespace ui {

class ReturnClickButton : public QAbstractButton
{
    Q_OBJECT
public:
    using QAbstractButton::QAbstractButton;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace ui
