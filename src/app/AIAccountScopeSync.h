#pragma once

// AIAccountScopeSync: keeps the AI data pointed at the signed-in account. It remembers the
// signed-in user's identifier when it is made and, on every later change of it (not on the first
// look), calls the AI services' setAccount with the new identifier or none. A call that gives the
// current account key changes nothing there, so a restore seen by both the start-up task and this
// sync switches once.
//
// Thread: GUI thread. Ownership: a QObject; the session store and the AI services are not owned.

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace account {
class AuthenticationStore;
}
namespace ai {
class AIServices;
}

namespace app {

class AIAccountScopeSync : public QObject
{
    Q_OBJECT
public:
    AIAccountScopeSync(
        account::AuthenticationStore *authentication, ai::AIServices *services, QObject *parent = nullptr);

private:
    void userMayHaveChanged();

    QPointer<account::AuthenticationStore> m_authentication;
    QPointer<ai::AIServices> m_services;
    std::optional<QString> m_userID;
};

} // namespace app
