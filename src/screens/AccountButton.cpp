#include "AccountButton.h"

#include "account/AuthenticationStore.h"
#include "screens/WelcomeView.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPointer>

namespace screens {

AccountButton::AccountButton(account::AuthenticationStore &store, BrowsingPages pages, int frame, QWidget *parent)
    : ui::SymbolButton(
        QStringLiteral("person.crop.circle"), 22, ui::NamedColor::VAccentText, QSize(frame, frame), parent),
      m_store(store), m_pages(std::move(pages))
{
    setObjectName(QStringLiteral("varnel-account-button"));
    connect(&m_store, &account::AuthenticationStore::phaseChanged, this, &AccountButton::follow);
    connect(this, &QAbstractButton::clicked, this, &AccountButton::present);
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
    if (m_pages.presentAccount) {
        m_pages.presentAccount(window());
        return;
    }
    presentSignInSheet(m_store, window());
}

QDialog *presentSignInSheet(account::AuthenticationStore &store, QWidget *presenter)
{
    auto *sheet = new QDialog(presenter);
    sheet->setObjectName(QStringLiteral("account-sheet"));
    sheet->setWindowTitle(QObject::tr("Varnel account"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setModal(true);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    const QPointer<QDialog> guard(sheet);
    layout->addWidget(new screens::WelcomeView(&store, screens::WelcomeMode::Revisit, [guard] {
        if (guard)
            guard->close();
    }));
    sheet->resize(720, 600);
    sheet->show();
    return sheet;
}

} // namespace screens
