#pragma once

// AIServices: the one shared owner of the AI objects, created on first use. It keeps the account
// key that selects whose AI data is in use: "local" while nobody is signed in, else 16 lower-case
// hexadecimal digits derived from the signed-in learner's platform identifier (the same for the
// same identifier in every run).
//
// This version keeps and switches the account key and removes an account's AI data (for the
// account screen's "Sign Out and Remove AI Data"); the conversations and summary jobs it will own
// come later, so their removal is the removal of their folders.
//
// Thread: GUI thread. Ownership: shared() lives until the application object is destroyed.
// Signals: accountKeyChanged after a switch to another key (never for the same key).

#include "core/Result.h"

#include <QObject>
#include <QString>

#include <optional>

namespace ai {

class AIConnectionStore;

class AIServices : public QObject
{
    Q_OBJECT
public:
    static AIServices &shared();

    // "local" for none or an empty identifier; else the first 8 bytes of SHA-256 of the fixed
    // 16-character prefix followed by the identifier (UTF-8), in lower-case hexadecimal.
    static QString accountKey(const std::optional<QString> &identifier);

    const QString &currentAccountKey() const { return m_accountKey; }

    // Switches the AI data to the account of `identifier` (none: the local data). A call that gives
    // the current key does nothing. Never fails.
    void setAccount(const std::optional<QString> &identifier);

    // The current account's connection store, when the app has built one (not owned; it must
    // outlive its use here). Without one, the connections file is deleted directly.
    void setConnections(AIConnectionStore *connections) { m_connections = connections; }
    AIConnectionStore *connections() const { return m_connections; }

    // Removes the current account's AI data, in this order: its conversations and summary jobs;
    // its connections with their keys and header values (through the connection store); then the
    // AI caches of every account. When the connections cannot be removed, the caches stay and the
    // error is returned; a folder that cannot be deleted is an error too. The error is a sentence
    // for the learner.
    core::Result<void, QString> removeCurrentAccountAIData();
    // The folder of the current account's AI data; tests point the roots elsewhere.
    QString currentAccountDirectory() const;
    void setRoots(QString supportRoot, QString cachesRoot);

Q_SIGNALS:
    void accountKeyChanged(const QString &key);

private:
    explicit AIServices(QObject *parent = nullptr);

    QString m_accountKey;
    AIConnectionStore *m_connections = nullptr;
    QString m_supportRoot;
    QString m_cachesRoot;
};

} // namespace ai
