#include "AIAccountScopeSync.h"

#include "account/AuthenticationStore.h"
#include "ai/services/AIServices.h"

namespace app {

AIAccountScopeSync::AIAccountScopeSync(
    account::AuthenticationStore *authentication, ai::AIServices *services, QObject *parent)
    : QObject(parent), m_authentication(authentication), m_services(services), m_userID(authentication->userID())
{
    connect(authentication, &account::AuthenticationStore::userChanged, this, &AIAccountScopeSync::userMayHaveChanged);
    // The user's identifier is final for a phase; a phase change may come with a new user.
    connect(authentication, &account::AuthenticationStore::phaseChanged, this, &AIAccountScopeSync::userMayHaveChanged);
}

void AIAccountScopeSync::userMayHaveChanged()
{
    if (!m_authentication || !m_services)
        return;
    const std::optional<QString> current = m_authentication->userID();
    if (current == m_userID)
        return;
    m_userID = current;
    m_services->setAccount(current);
}

} // namespace app
