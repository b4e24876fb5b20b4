/*
 * Clicks synchronously on Return or Enter and consumes the key; other keys, such as Space, go to
 * QAbstractButton.
 */
#include "ReturnClickButton.h"

#include <QKeyEvent>

namespace ui {

void ReturnClickButton::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace ui
