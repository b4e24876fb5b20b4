#pragma once

// AIServices: the one shared owner of the AI objects, built on first use in this order: the
// credential vault (the system keyring), the provider catalogue, the transport, the AI client, the
// connection store, the conversation store and the summary job runner, all pointed at one
// account's AI folder (the support root with the account key appended). The account key is
// "local" while nobody is signed in, else 16 lower-case hexadecimal digits derived from the
// signed-in learner's platform identifier (the same for the same identifier in every run).
// Switching accounts pauses a running summary job (saved as paused in the old account's folder),
// cancels a running answer stream, empties the AI caches and loads the new account's connections
// and conversations; the old account's files stay on disk.
//
// Thread: GUI thread. Ownership: shared() lives until the application object is destroyed; it
// owns every object above (the stores and the runner are its children). Signals:
// accountKeyChanged after a switch to another key (never for the same key).

#include "AIClient.h"
#include "core/Result.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace ai {

class AICredentialVault;
class AIConnectionStore;
class AIConversationStore;
class AITransport;
class SummaryJobRunner;

class AIServices : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString accountKey READ currentAccountKey NOTIFY accountKeyChanged)
public:
    // What an instance is built from; shared() uses the keyring, the bundled catalogue, a
    // transport of its own and the standard folders. Tests pass their own.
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

    static AIServices &shared();

    // "local" for none or an empty identifier; else the first 8 bytes of SHA-256 of the fixed
    // 16-character prefix followed by the identifier (UTF-8), in lower-case hexadecimal.
    static QString accountKey(const std::optional<QString> &identifier);

    const QString &currentAccountKey() const { return m_accountKey; }
    AICredentialVault &vault() const { return *m_vault; }
    const AIProviderCatalogue &catalogue() const { return m_catalogue; }
    const AIClient &client() const { return *m_client; }
    AIConnectionStore &connections() const { return *m_connections; }
    AIConversationStore &conversations() const { return *m_conversations; }
    SummaryJobRunner &jobs() const { return *m_jobs; }
    const QString &root() const { return m_supportRoot; }
    // The folder of the current account's AI data.
    QString currentAccountDirectory() const;

    // Points all AI data at the account of `identifier` (none: the local data). A call that gives
    // the current key does nothing. Never fails.
    void setAccount(const std::optional<QString> &identifier);

    // Deletes the current account's conversations and summary jobs; connections, keys and the
    // connections file stay.
    void removeCurrentAccountData();
    // Deletes the AI caches root with everything in it; a root that is not there is no error.
    static void clearAICaches(const QString &cachesRoot);
    void clearAICaches() const { clearAICaches(m_cachesRoot); }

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

    std::unique_ptr<AICredentialVault> m_vault;
    AIProviderCatalogue m_catalogue;
    std::unique_ptr<AITransport> m_ownedTransport;
    std::unique_ptr<AIClient> m_client;
    AIConnectionStore *m_connections = nullptr;
    AIConversationStore *m_conversations = nullptr;
    SummaryJobRunner *m_jobs = nullptr;
    QString m_accountKey;
    QString m_supportRoot;
    QString m_cachesRoot;
};

} // namespace ai
