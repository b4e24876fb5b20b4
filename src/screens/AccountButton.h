#pragma once

// AccountButton: the list screens' way to the account: `person.crop.circle.fill` and "Varnel
// account" while signed in, `person.crop.circle` and "Sign in to Varnel" in every other phase,
// following the session store live. Identifier "varnel-account-button". Clicking presents the
// account screen through the Navigator.
// Thread: GUI thread. The store and the navigator are not owned and must outlive the button.

#include "Navigator.h"
#include "ui/views/SymbolButton.h"

namespace account {
class AuthenticationStore;
}

namespace screens {

class AccountButton : public ui::SymbolButton
{
    Q_OBJECT
public:
    AccountButton(account::AuthenticationStore &store, Navigator &navigator, int frame, QWidget *parent = nullptr);

    void present();

private:
    void follow();

    account::AuthenticationStore &m_store;
    Navigator &m_navigator;
};

} // namespace screens
