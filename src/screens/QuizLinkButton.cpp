/*
 * Sets up a push button's look and names, then hands each click to the action it was given.
 */
#include "QuizLinkButton.h"

#include "ui/views/PushButton.h"
#include "ui/views/VarnelButtonStyle.h"

namespace screens {

QuizLinkButton::QuizLinkButton(const QString &title, std::function<void()> action, QWidget *parent)
    : ui::PushButton(title, parent)
{
    setObjectName(QStringLiteral("open-quiz-button"));
    setProperty(ui::VarnelButtonStyle::symbolProperty, QStringLiteral("safari"));
    setStyle(ui::VarnelSecondaryButtonStyle::shared());
    setAccessibleName(title);
    // The connection owns the action and frees it with the button. Calling an empty std::function
    // would throw, so without an action a click does nothing.
    connect(this, &QPushButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

} // namespace screens
