/*
 * Watches key presses for the whole application and turns a plain Return or Enter on a focused
 * button into an animated click. The checks run from cheapest to most specific, and a failed one
 * lets the event through untouched.
 */
#include "ReturnActivatesButtons.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace ui {

void ReturnActivatesButtons::install()
{
    QCoreApplication *application = QCoreApplication::instance();
    // The filter is a direct child of the application, so finding one there means it is already
    // installed.
    if (!application || application->findChild<ReturnActivatesButtons *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    application->installEventFilter(new ReturnActivatesButtons(application));
}

bool ReturnActivatesButtons::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // Enter on the keypad carries KeypadModifier, so that one is allowed.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    auto *button = qobject_cast<QAbstractButton *>(watched);
    if (!button || !button->hasFocus() || !button->isEnabled() || !button->isVisible())
        return false;
    if (auto *push = qobject_cast<QPushButton *>(button); push && (push->autoDefault() || push->isDefault()))
        return false;
    if (!qobject_cast<QPushButton *>(button) && !qobject_cast<QToolButton *>(button))
        return false;
    // Repeats of a held key are swallowed without another click.
    if (!key->isAutoRepeat())
        button->animateClick();
    return true;
}

} // namespace ui
