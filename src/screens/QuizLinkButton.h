#pragma once

// QuizLinkButton: the button the certificate, progress and quiz cards use to open a quiz on the
// platform's web site: its title beside the `safari` symbol, in the secondary button look, as wide
// as the card. Identifier "open-quiz-button". Clicking runs the action given.
// Thread: GUI thread.

#include "ui/views/PushButton.h"

#include <functional>

namespace screens {

class QuizLinkButton : public ui::PushButton
{
    Q_OBJECT
public:
    QuizLinkButton(const QString &title, std::function<void()> action, QWidget *parent = nullptr);
};

} // namespace screens
