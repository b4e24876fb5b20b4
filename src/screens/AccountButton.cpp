/*
 * Keeps an account button in step with the sign-in phase: follow() derives symbol, accessible name
 * and tooltip from the store at every phase change, and a click goes to the navigator.
 */
#include "AccountButton.h"

#include "account/AuthenticationStore.h"

namespace screens {

AccountButton::AccountButton(account::AuthenticationStore &store, Navigator &navigator, int frame, QWidget *parent)
    : ui::SymbolButton(
        QStringLiteral("person.crop.circle"), 22, ui::NamedColor::VAccentText, QSize(frame, frame), parent),
      m_store(store), m_navigator(navigator)
{
    setObjectName(QStringLiteral("varnel-account-button"));
    connect(&m_store, &account::AuthenticationStore::phaseChanged, this, &AccountButton::follow);
    connect(this, &QAbstractButton::clicked, this, &AccountButton::present);
    // The signal reports later changes only, so the present phase is read once here.
    follow();
}

void AccountButton::follow()
{
    const bool signedIn = m_store.phase() == account::AuthenticationStore::Phase::signedIn;
    setSymbol(signedIn ? QStringLiteral("person.crop.circle.fill") : QStringLiteral("person.crop.circle"));
    setAccessibleName(signedIn ? tr("Varnel account") : tr("Sign in to Varnel"));
    setToolTip(accessibleName());
}

void AccountButton::present()
{
    // The top-level window is the presenter, not this small button.
    m_navigator.presentAccount(window());
}

} // namespace screens
