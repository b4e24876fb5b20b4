/*
 * Wires the AI objects together and keeps them all on one account folder, made from m_supportRoot
 * and m_accountKey. Both an account switch and a change of roots go through pointStoresAt, which
 * moves the connections, the conversations and the job runner in one go. The removals quiet the
 * job runner first, delete folder by folder, and turn the names of what is left into one error
 * sentence. The order of steps matters throughout, because a paused job still writes to the folder
 * it was working in.
 */
#include "AIServices.h"

#include "ai/client/AIFolderRemoval.h"
#include "ai/client/AITransport.h"
#include "ai/conversations/AIConversationStore.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/foundation/AIFileStore.h"
#include "ai/foundation/KeychainAICredentialVault.h"
#include "ai/summaries/SummaryJobRunner.h"
#include "ai/summaries/SummaryRunLoop.h"

#include <QDir>

namespace ai {

AIServices::AIServices(Parts parts, QObject *parent)
    : QObject(parent), m_vault(std::move(parts.vault)), m_catalogue(std::move(parts.catalogue)),
      m_accountKey(AIFileStore::accountKey(std::nullopt)), m_supportRoot(std::move(parts.supportRoot)),
      m_cachesRoot(std::move(parts.cachesRoot))
{
    // A transport passed in is only borrowed, so the caller must keep it alive as long as the
    // services.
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
    m_conversations = new conversations::AIConversationStore(
        *m_client, m_connections, folder, &QDateTime::currentDateTimeUtc, this);
    m_jobs = new summaries::SummaryJobRunner(*m_client, m_connections, folder, this);
    m_jobs->setRunLoop(&summaries::runSummaryJob);
    // A deleted conversation takes its summary jobs with it; a job still working would save its
    // file again.
    connect(
        m_conversations, &conversations::AIConversationStore::conversationDeleting, m_jobs, [this](const QUuid &id) {
            if (m_jobs->job() && m_jobs->job()->conversationID == id)
                m_jobs->dropJob();
        });
    AIFileStore::ensureDirectory(m_supportRoot);
}

// QObject would delete these children only in its own destructor, after m_client, the owned
// transport and m_vault are already destroyed. Deleting them here, in reverse order of creation,
// lets them go while what they borrow still exists.
AIServices::~AIServices()
{
    // The stores and the runner hold copies of the client, which borrows the vault and transport.
    delete m_jobs;
    delete m_conversations;
    delete m_connections;
}

AIServices::Parts AIServices::standardParts()
{
    Parts parts;
    parts.vault = std::make_unique<KeychainAICredentialVault>();
    parts.catalogue = AIProviderCatalogue::loadBundled();
    parts.supportRoot = AIFileStore::supportRoot();
    parts.cachesRoot = AIFileStore::cachesRoot();
    return parts;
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
    const QString key = accountKey(identifier);
    if (key == m_accountKey)
        return;
    // Runs while the runner still points at the old folder, so the paused state is saved with the
    // account it belongs to.
    m_jobs->pause();
    m_conversations->cancelStreamTask();
    core::discardResult(clearAICaches(), "a switch never fails; caches left over are only re-read copies");
    m_accountKey = key;
    // A directly connected slot already reads the new key and folder here, while the stores are
    // moved only by the next call.
    Q_EMIT accountKeyChanged(key);
    pointStoresAt(currentAccountDirectory());
}

void AIServices::pointStoresAt(const QString &folder)
{
    m_connections->switchAccount(m_accountKey, folder);
    m_conversations->setDirectory(folder);
    // setRoots comes here without pausing first, so the pause is needed before the directory
    // changes; otherwise a running job would go on into the new folder.
    m_jobs->pause();
    m_jobs->setDirectory(folder);
    // The job held in memory belongs to the folder just left.
    m_jobs->setJob(std::nullopt);
}

void AIServices::setRoots(QString supportRoot, QString cachesRoot)
{
    m_supportRoot = std::move(supportRoot);
    m_cachesRoot = std::move(cachesRoot);
    // The account key stays, so no accountKeyChanged is sent, and neither the old nor the new
    // caches are emptied.
    pointStoresAt(currentAccountDirectory());
}

QStringList AIServices::removeAccountFolders()
{
    m_jobs->pause();
    // The paused job's save must land before its folder goes, or it would bring the folder back.
    m_jobs->waitForWrites();
    QStringList left;
    if (const core::Result<void, QStringList> removed = m_conversations->removeAll(); !removed)
        left = removed.error();
    // The jobs folder goes as well when the conversations' removal left it behind.
    if (!removeAIFolder(QDir(currentAccountDirectory()).filePath(QStringLiteral("jobs")))
        && !left.contains(QStringLiteral("jobs")))
        left.append(QStringLiteral("jobs"));
    return left;
}

core::Result<void, QString> AIServices::removeCurrentAccountData()
{
    if (!removeAccountFolders().isEmpty())
        return core::fail(tr("Some AI conversations could not be removed from this device."));
    return {};
}

core::Result<void, QString> AIServices::removeConnections()
{
    const auto removed = m_connections->removeAll();
    if (!removed.ok())
        return core::fail(removed.error().message());
    return {};
}

core::Result<void, QString> AIServices::clearAICaches(const QString &cachesRoot)
{
    if (!removeAIFolder(cachesRoot))
        return core::fail(tr("The AI source cache could not be removed from this device."));
    return {};
}

core::Result<void, QString> AIServices::removeCurrentAccountAIData()
{
    // Folders left behind do not stop the run; their names wait until the end. A connections
    // failure does return at once, with its own message and before the caches are touched.
    QStringList left = removeAccountFolders();
    const auto removed = m_connections->removeAll();
    if (!removed.ok())
        return core::fail(tr("Your AI connections could not be removed: %1").arg(removed.error().message()));
    if (!removeAIFolder(m_cachesRoot))
        left.append(QStringLiteral("caches"));
    // With the jobs folder and the caches both left, the sentence ends in "(jobs, caches)".
    if (!left.isEmpty())
        return core::fail(tr("Some AI data could not be removed from this device (%1).").arg(left.join(u", ")));
    return {};
}

} // namespace ai
