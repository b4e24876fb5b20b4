#pragma once

// AccountButton: the list screens' way to the account: `person.crop.circle.fill` and "Varnel
// account" while signed in, `person.crop.circle` and "Sign in to Varnel" in every other phase,
// following the session store live. Identifier "varnel-account-button". Clicking presents the
// account screen through BrowsingPages (the welcome screen's sign-in entry until the app gives
// one).
// Thread: GUI thread. The store is not owned and must outlive the button.

#include "BrowsingPages.h"
#include "ui/views/SymbolButton.h"

namespace account {
class AuthenticationStore;
}

namespace screens {

class AccountButton : public ui::SymbolButton
{
    Q_OBJECT
public:
    AccountButton(account::AuthenticationStore &store, BrowsingPages pages, int frame, QWidget *parent = nullptr);

    void present();

private:
    void follow();

    account::AuthenticationStore &m_store;
    BrowsingPages m_pages;
};

// The welcome screen in its revisit form, in a window over `presenter`, closed by its own buttons.
QDialog *presentSignInSheet(account::AuthenticationStore &store, QWidget *presenter);

} // namespace screens
