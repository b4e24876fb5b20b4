#pragma once

// AIServices: the owner of the AI objects, built in this order: the
// credential vault (the system keyring), the provider catalogue, the transport, the AI client, the
// connection store, the conversation store and the summary job runner, all pointed at one
// account's AI folder (the support root with the account key appended). The account key is
// "local" while nobody is signed in, else 16 lower-case hexadecimal digits derived from the
// signed-in learner's platform identifier (the same for the same identifier in every run).
// Switching accounts pauses a running summary job (saved as paused in the old account's folder),
// cancels a running answer stream, empties the AI caches and loads the new account's connections
// and conversations; the old account's files stay on disk.
//
// Removals say what they could not remove: each returns the learner's sentence as its error, from
// what the deletions themselves reported (nobody looks at the disk afterwards).
//
// Thread: GUI thread. Ownership: the app's store bundle holds the one instance of a run and hands
// it to whoever needs it; it owns every object above (the stores and the runner are its
// children). Signals: accountKeyChanged after a switch to another key (never for the same key).

#include "ai/client/AIClient.h"
#include "ai/foundation/AICredentialVault.h"
#include "core/Result.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace ai::conversations {
class AIConversationStore;
}

namespace ai::summaries {
class SummaryJobRunner;
}

namespace ai {

class AIConnectionStore;
class AITransport;

class AIServices : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString accountKey READ currentAccountKey NOTIFY accountKeyChanged)
public:
    // What an instance is built from; the app's are standardParts(). Tests pass their own.
    struct Parts
    {
        std::unique_ptr<AICredentialVault> vault;
        AIProviderCatalogue catalogue;
        AITransport *transport = nullptr; // none: the services make and own one
        QString supportRoot;
        QString cachesRoot;
        AIClient::Sleep sleep; // none: the standard wait
    };

    explicit AIServices(Parts parts, QObject *parent = nullptr);
    ~AIServices() override;

    // The app's: the keyring, the bundled catalogue, a transport of the services' own and the
    // standard folders.
    static Parts standardParts();

    // "local" for none or an empty identifier; else the first 8 bytes of SHA-256 of the fixed
    // 16-character prefix followed by the identifier (UTF-8), in lower-case hexadecimal.
    static QString accountKey(const std::optional<QString> &identifier);

    const QString &currentAccountKey() const { return m_accountKey; }
    AICredentialVault &vault() const { return *m_vault; }
    const AIProviderCatalogue &catalogue() const { return m_catalogue; }
    const AIClient &client() const { return *m_client; }
    AIConnectionStore &connections() const { return *m_connections; }
    conversations::AIConversationStore &conversations() const { return *m_conversations; }
    summaries::SummaryJobRunner &jobs() const { return *m_jobs; }
    const QString &root() const { return m_supportRoot; }
    // The AI caches root (page extracts and other re-readable copies), shared by every account.
    const QString &cachesRoot() const { return m_cachesRoot; }
    // The folder of the current account's AI data.
    QString currentAccountDirectory() const;

    // Points all AI data at the account of `identifier` (none: the local data). A call that gives
    // the current key does nothing. Never fails.
    void setAccount(const std::optional<QString> &identifier);

    // Deletes the current account's conversations and summary jobs; connections, keys and the
    // connections file stay. Fails when a folder of them could not be deleted.
    core::Result<void, QString> removeCurrentAccountData();
    // Deletes the current account's connections with their keys and header values.
    core::Result<void, QString> removeConnections();
    // Deletes the AI caches root with everything in it; a root that is not there is no error.
    static core::Result<void, QString> clearAICaches(const QString &cachesRoot);
    core::Result<void, QString> clearAICaches() const { return clearAICaches(m_cachesRoot); }

    // "Sign Out and Remove AI Data": the conversations and jobs, then the connections with their
    // keys and header values; only when those are gone, the AI caches. The error is a sentence for
    // the learner: connections that could not be removed (the caches then stay), or folders that
    // are still there.
    core::Result<void, QString> removeCurrentAccountAIData();

    // Tests point the roots elsewhere; the stores move to the current account's folder there.
    void setRoots(QString supportRoot, QString cachesRoot);

Q_SIGNALS:
    void accountKeyChanged(const QString &key);

private:
    void pointStoresAt(const QString &folder);
    // Removes the account's conversations and jobs; gives the names of the folders still there.
    QStringList removeAccountFolders();

    std::unique_ptr<AICredentialVault> m_vault;
    AIProviderCatalogue m_catalogue;
    std::unique_ptr<AITransport> m_ownedTransport;
    std::unique_ptr<AIClient> m_client;
    AIConnectionStore *m_connections = nullptr;
    conversations::AIConversationStore *m_conversations = nullptr;
    summaries::SummaryJobRunner *m_jobs = nullptr;
    QString m_accountKey;
    QString m_supportRoot;
    QString m_cachesRoot;
};

} // namespace ai
