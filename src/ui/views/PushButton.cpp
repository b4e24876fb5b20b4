/*
 * Offers each key press to the shared Return rule first; what it declines, Space included, goes to
 * QPushButton.
 */
#include "PushButton.h"

#include "ReturnKey.h"

namespace ui {

PushButton::PushButton(QWidget *parent) : QPushButton(parent) { }

PushButton::PushButton(const QString &text, QWidget *parent) : QPushButton(text, parent) { }

void PushButton::keyPressEvent(QKeyEvent *event)
{
    if (!clickOnReturnKey(*this, *event))
        QPushButton::keyPressEvent(event);
}

} // namespace ui
