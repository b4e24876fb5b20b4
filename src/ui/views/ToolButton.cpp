/*
 * Offers each key press to clickOnReturnKey first; QToolButton handles it only when that returns
 * false.
 */
#include "ToolButton.h"

#include "ReturnKey.h"

namespace ui {

ToolButton::ToolButton(QWidget *parent) : QToolButton(parent) { }

void ToolButton::keyPressEvent(QKeyEvent *event)
{
    if (!clickOnReturnKey(*this, *event))
        QToolButton::keyPressEvent(event);
}

} // namespace ui
