#pragma once

// ToolButton: the house tool button, drawn by the style as a stock QToolButton is. Return and
// Enter click it when it has focus (ReturnKey.h), as they do a PushButton.
//
// Thread: GUI thread. Ownership: as any QWidget.

#include <QToolButton>

namespace ui {

class ToolButton : public QToolButton
{
    Q_OBJECT
public:
    explicit ToolButton(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace ui
