#include "AIServices.h"

#include "ai/foundation/AIFileStore.h"

#include <QCoreApplication>
#include <QPointer>

namespace ai {

AIServices::AIServices(QObject *parent) : QObject(parent), m_accountKey(AIFileStore::accountKey(std::nullopt)) { }

AIServices &AIServices::shared()
{
    static QPointer<AIServices> instance;
    if (!instance)
        instance = new AIServices(QCoreApplication::instance());
    return *instance;
}

QString AIServices::accountKey(const std::optional<QString> &identifier)
{
    return AIFileStore::accountKey(identifier);
}

void AIServices::setAccount(const std::optional<QString> &identifier)
{
    const QString key = accountKey(identifier);
    if (key == m_accountKey)
        return;
    m_accountKey = key;
    Q_EMIT accountKeyChanged(key);
}

} // namespace ai
