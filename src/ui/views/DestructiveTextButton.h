#pragma once

// DestructiveTextButton: a full-width text button for an action that deletes: its title in the
// 17-point semibold rounded system font in the theme's coral, at least 44 points tall, a soft
// outline while it has the keyboard focus. Return and Space click it like any button.
//
// Thread: GUI thread.

#include "ui/views/PushButton.h"

namespace ui {

class DestructiveTextButton : public PushButton
{
    Q_OBJECT
public:
    explicit DestructiveTextButton(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace ui
