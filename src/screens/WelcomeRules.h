#pragma once

// The welcome screen's decisions that do not depend on widgets: which buttons it offers for its
// mode and the session's phase, and when it uses its wide layout.

#include "account/AuthenticationStore.h"

#include <QList>

namespace screens {

enum class WelcomeMode {
    Launch, // first use, from the root view
    Revisit, // opened again from the account screen
};

enum class WelcomeButton {
    SignIn,
    Browse,
    Continue,
    Done,
};

enum class ButtonLook {
    Primary,
    Secondary,
};

struct WelcomeButtonChoice
{
    WelcomeButton button;
    ButtonLook look;
    bool operator==(const WelcomeButtonChoice &) const = default;
};

// The action group, in order: launch + signedIn: continue; launch otherwise: sign in, browse;
// revisit + signedIn: done (primary); revisit otherwise: sign in, done (secondary).
QList<WelcomeButtonChoice> welcomeButtons(WelcomeMode mode, account::AuthenticationStore::Phase phase);

// The two-column welcome: a window at least 700 points wide.
bool usesWideLayout(double width);

} // namespace screens
