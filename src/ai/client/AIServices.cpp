#include "AIServices.h"

#include "ai/foundation/AIConnectionStore.h"
#include "ai/foundation/AIFileStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace ai {

namespace {

// Deletes a folder and everything in it; a folder that is not there counts as deleted. Never
// follows a link out of the folder (QDir::removeRecursively removes links, not their targets).
bool removeFolder(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isSymLink() || !info.isDir())
        return QFile::remove(path);
    return QDir(path).removeRecursively();
}

} // namespace

AIServices::AIServices(QObject *parent)
    : QObject(parent), m_accountKey(AIFileStore::accountKey(std::nullopt)), m_supportRoot(AIFileStore::supportRoot()),
      m_cachesRoot(AIFileStore::cachesRoot())
{ }

void AIServices::setRoots(QString supportRoot, QString cachesRoot)
{
    m_supportRoot = std::move(supportRoot);
    m_cachesRoot = std::move(cachesRoot);
}

QString AIServices::currentAccountDirectory() const
{
    return AIFileStore::accountDirectory(m_supportRoot, m_accountKey);
}

core::Result<void, QString> AIServices::removeCurrentAccountAIData()
{
    const QDir account(currentAccountDirectory());
    QStringList failed;
    for (const QString &folder : {QStringLiteral("conversations"), QStringLiteral("jobs")}) {
        if (!removeFolder(account.filePath(folder)))
            failed.append(folder);
    }
    if (m_connections) {
        const auto removed = m_connections->removeAll();
        if (!removed.ok())
            return core::fail(tr("Your AI connections could not be removed: %1").arg(removed.error().message));
    } else {
        const QString file = account.filePath(QStringLiteral("connections.json"));
        if (QFileInfo(file).exists() && !QFile::remove(file))
            return core::fail(tr("Your AI connections could not be removed: the file could not be deleted."));
    }
    if (!removeFolder(m_cachesRoot))
        failed.append(QStringLiteral("caches"));
    if (!failed.isEmpty())
        return core::fail(tr("Some AI data could not be removed from this device (%1).").arg(failed.join(u", ")));
    return {};
}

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
