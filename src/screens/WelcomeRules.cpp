/*
 * Decides from its arguments alone, so equal inputs give equal answers; the primary button always
 * comes first.
 */
#include "WelcomeRules.h"

namespace screens {

QList<WelcomeButtonChoice> welcomeButtons(WelcomeMode mode, account::AuthenticationStore::Phase phase)
{
    // Every phase other than signedIn counts as signed out and is offered sign-in.
    const bool signedIn = phase == account::AuthenticationStore::Phase::signedIn;
    if (mode == WelcomeMode::Launch) {
        if (signedIn)
            return {{WelcomeButton::Continue, ButtonLook::Primary}};
        return {{WelcomeButton::SignIn, ButtonLook::Primary}, {WelcomeButton::Browse, ButtonLook::Secondary}};
    }
    if (signedIn)
        return {{WelcomeButton::Done, ButtonLook::Primary}};
    return {{WelcomeButton::SignIn, ButtonLook::Primary}, {WelcomeButton::Done, ButtonLook::Secondary}};
}

bool usesWideLayout(double width)
{
    // The limit itself is wide: 700 gives true, 699.5 false.
    return width >= 700;
}

} // namespace screens
