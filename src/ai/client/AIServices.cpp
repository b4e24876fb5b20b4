/*
 * Builds the AI objects around one account folder and moves them when the account or the roots
 * change. The folder is always computed from the support root and the account key, so setAccount
 * and setRoots first change those values and then send the stores there through pointStoresAt. The
 * removal methods stop running jobs, delete, and in the full removal check the disk afterwards.
 */
#include "AIServices.h"

#include "AIConversationStore.h"
#include "AIFolderRemoval.h"
#include "AITransport.h"
#include "SummaryJobRunner.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/foundation/AIFileStore.h"
#include "ai/foundation/KeychainAICredentialVault.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace ai {

// Starts on the local account; a signed-in learner's folder is used only after setAccount.
AIServices::AIServices(Parts parts, QObject *parent)
    : QObject(parent), m_vault(std::move(parts.vault)), m_catalogue(std::move(parts.catalogue)),
      m_accountKey(AIFileStore::accountKey(std::nullopt)), m_supportRoot(std::move(parts.supportRoot)),
      m_cachesRoot(std::move(parts.cachesRoot))
{
    // A transport passed in is borrowed and must outlive this object, because the client keeps
    // using it.
    AITransport *transport = parts.transport;
    if (!transport) {
        m_ownedTransport = std::make_unique<AITransport>();
        transport = m_ownedTransport.get();
    }
    const QString folder = currentAccountDirectory();
    m_client = std::make_unique<AIClient>(*m_vault, *transport, m_catalogue, std::move(parts.sleep), 2);
    // The store reads the account's connections as it is made.
    m_connections = new AIConnectionStore(
        *m_vault, m_catalogue, m_accountKey, folder, &QDateTime::currentDateTimeUtc, &QUuid::createUuid, this);
    m_conversations = new AIConversationStore(*m_client, m_connections, folder, &QDateTime::currentDateTimeUtc, this);
    m_jobs = new SummaryJobRunner(*m_client, m_connections, folder, this);
    AIFileStore::ensureDirectory(m_supportRoot);
}

// QObject deletes its children only in its own destructor, after the members here are gone, so the
// children are deleted by hand while the vault and transport still exist.
AIServices::~AIServices()
{
    // The stores and the runner hold copies of the client, which borrows the vault and transport.
    delete m_jobs;
    delete m_conversations;
    delete m_connections;
}

AIServices &AIServices::shared()
{
    // The QPointer becomes null when the application object deletes the instance, so a later call
    // never returns a dangling reference.
    static QPointer<AIServices> instance;
    if (!instance) {
        Parts parts;
        parts.vault = std::make_unique<KeychainAICredentialVault>();
        parts.catalogue = AIProviderCatalogue::loadBundled();
        parts.supportRoot = AIFileStore::supportRoot();
        parts.cachesRoot = AIFileStore::cachesRoot();
        instance = new AIServices(std::move(parts), QCoreApplication::instance());
    }
    return *instance;
}

QString AIServices::accountKey(const std::optional<QString> &identifier)
{
    return AIFileStore::accountKey(identifier);
}

QString AIServices::currentAccountDirectory() const
{
    return AIFileStore::accountDirectory(m_supportRoot, m_accountKey);
}

void AIServices::setAccount(const std::optional<QString> &identifier)
{
    // Keys are compared, not identifiers: none and an empty identifier both give "local", so going
    // from one to the other changes nothing.
    const QString key = accountKey(identifier);
    if (key == m_accountKey)
        return;
    // Job and stream are stopped while the stores still point at the old folder, so that their
    // last state is saved there and not under the new account.
    m_jobs->pause();
    m_conversations->cancelStreamTask();
    clearAICaches();
    m_accountKey = key;
    Q_EMIT accountKeyChanged(key);
    pointStoresAt(currentAccountDirectory());
}

void AIServices::pointStoresAt(const QString &folder)
{
    m_connections->switchAccount(m_accountKey, folder);
    m_conversations->setDirectory(folder);
    // setRoots arrives here without having paused the runner, so the pause is needed before its
    // folder changes.
    m_jobs->pause();
    m_jobs->setDirectory(folder);
    m_jobs->setJob(std::nullopt);
}

void AIServices::setRoots(QString supportRoot, QString cachesRoot)
{
    m_supportRoot = std::move(supportRoot);
    m_cachesRoot = std::move(cachesRoot);
    pointStoresAt(currentAccountDirectory());
}

void AIServices::removeCurrentAccountData()
{
    // The runner is paused first so that it does not write into the folder being deleted.
    m_jobs->pause();
    m_conversations->removeAll();
    (void)removeAIFolder(QDir(currentAccountDirectory()).filePath(QStringLiteral("jobs")));
}

void AIServices::clearAICaches(const QString &cachesRoot)
{
    (void)removeAIFolder(cachesRoot);
}

core::Result<void, QString> AIServices::removeCurrentAccountAIData()
{
    removeCurrentAccountData();
    // By now the conversations and jobs have been through removal, so a failure here does not
    // bring them back.
    const auto removed = m_connections->removeAll();
    if (!removed.ok())
        return core::fail(tr("Your AI connections could not be removed: %1").arg(removed.error().message));
    clearAICaches();

    // The removals above ignore their own failures; what is still on disk is reported here.
    const QDir account(currentAccountDirectory());
    // Collects the names shown to the learner: if the jobs folder and the caches remain, the
    // message ends in "(jobs, caches)".
    QStringList left;
    for (const QString &folder : {QStringLiteral("conversations"), QStringLiteral("jobs")}) {
        if (QFileInfo::exists(account.filePath(folder)))
            left.append(folder);
    }
    if (QFileInfo::exists(m_cachesRoot))
        left.append(QStringLiteral("caches"));
    if (!left.isEmpty())
        return core::fail(tr("Some AI data could not be removed from this device (%1).").arg(left.join(u", ")));
    return {};
}

} // namespace ai
