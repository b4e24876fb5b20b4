#pragma once

// PushButton: the house push button, drawn by the style (VarnelButtonStyle and style sheets) as a
// stock QPushButton is. Return and Enter click it when it has focus (ReturnKey.h), so every push
// button of the app answers the key the same way without an application-wide filter.
//
// Thread: GUI thread. Ownership: as any QWidget.

#include <QPushButton>

namespace ui {

class PushButton : public QPushButton
{
    Q_OBJECT
public:
    explicit PushButton(QWidget *parent = nullptr);
    explicit PushButton(const QString &text, QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace ui
