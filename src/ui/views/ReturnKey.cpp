#include "ReturnKey.h"

#include <QKeyEvent>
#include <QPushButton>

namespace ui {

bool clickOnReturnKey(QAbstractButton &button, QKeyEvent &event)
{
    if (event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter)
        return false;
    if (event.modifiers() & ~Qt::KeypadModifier)
        return false;
    if (auto *push = qobject_cast<QPushButton *>(&button); push && (push->autoDefault() || push->isDefault()))
        return false;
    // A held key repeats; the button clicks once for the press, as it does for Space.
    if (!event.isAutoRepeat())
        button.animateClick();
    event.accept();
    return true;
}

} // namespace ui
