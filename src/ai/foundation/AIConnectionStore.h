#pragma once

// AIConnectionStore: the current account's AI connections and their default, kept in
// "connections.json" in the account's AI folder, with keys and extra header values in the
// credential vault. Single owner of connection records.
//
// Order of work: a save or delete changes the list, writes the file, and only then changes the
// vault, so a write that fails (or is blocked) never costs a stored key; a refused keyring
// operation after a good write is reported through vaultNotice. Bookkeeping operations (update,
// record...) keep their change in memory when the write fails.
//
// Thread: GUI thread only. Ownership: the vault is borrowed and must outlive the store.
// Signals: connectionsChanged, defaultConnectionIDChanged, persistenceErrorChanged,
// vaultNoticeChanged, each emitted only on a real change, after the change is persisted (or its
// write failed). Nothing cancels; every operation is synchronous.

#include "AIConnection.h"
#include "AIConnectionStoreError.h"
#include "AICredentialVault.h"
#include "AIProviderCatalogue.h"
#include "core/Result.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace ai {

class AIConnectionStore : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    using IdentifierMaker = std::function<QUuid()>;
    using Change = std::function<void(AIConnection &)>;
    using CapabilityChange = std::function<void(AIModelCapabilityOverride &)>;
    template <class T = void> using StoreResult = core::Result<T, AIConnectionStoreError>;

    // `directory`: the account's folder inside the support root. Loads the file at once.
    AIConnectionStore(AICredentialVault &vault, AIProviderCatalogue catalogue, QString accountKey, QString directory,
        Clock now = &QDateTime::currentDateTimeUtc, IdentifierMaker makeIdentifier = &QUuid::createUuid,
        QObject *parent = nullptr);

    const QList<AIConnection> &connections() const { return m_connections; }
    const std::optional<QUuid> &defaultConnectionID() const { return m_defaultConnectionID; }
    const std::optional<QString> &persistenceError() const { return m_persistenceError; }
    const std::optional<QString> &vaultNotice() const { return m_vaultNotice; }
    const AIProviderCatalogue &catalogue() const { return m_catalogue; }
    const QString &accountKey() const { return m_accountKey; }
    const QString &directory() const { return m_directory; }
    bool writesAreBlocked() const { return m_writesAreBlocked; }
    QString filePath() const;

    AIConnection makeConnection(const AIProviderPreset &preset, const std::optional<QString> &regionID) const;
    std::optional<AIConnection> connection(const std::optional<QUuid> &id) const;
    std::optional<AIConnection> defaultConnection() const;
    // "••••" and the key's last four characters (keys of nine or more characters), "••••" for
    // shorter keys, none without a key.
    std::optional<QString> maskedSecret(const QUuid &id) const;

    // `key`: none keeps the stored key; an empty text deletes it. Header values are stored as given.
    StoreResult<> save(
        const AIConnection &connection, const std::optional<QString> &key, const QMap<QString, QString> &headerValues);
    StoreResult<> remove(const QUuid &id);
    StoreResult<std::optional<AIConnection>> duplicate(const QUuid &id);

    void update(const QUuid &id, const Change &change);
    void recordObservedAdaptations(const QUuid &id, const AIObservedAdaptations &adaptations);
    void recordObservedCapability(const QUuid &id, const QString &model, const CapabilityChange &change);
    void recordDestinationConsent(const QUuid &id);
    void recordImageConsent(const QUuid &id);
    void recordNoteConsent(const QUuid &id);
    // A change for update(): sets lastTest and, when given and not empty, discoveredModels.
    static Change recordTestResult(
        const AIConnectionTestResult &result, const std::optional<QList<DiscoveredModel>> &models);

    void load();
    void switchAccount(const QString &accountKey, const QString &directory);
    // Lets the screens persist a default they set themselves.
    void setDefaultConnectionID(const std::optional<QUuid> &id);
    StoreResult<> persist();
    // Deletes the file, then every key and header value of the account.
    StoreResult<> removeAll();

Q_SIGNALS:
    void connectionsChanged();
    void defaultConnectionIDChanged();
    void persistenceErrorChanged();
    void vaultNoticeChanged();

private:
    struct Snapshot
    {
        QList<AIConnection> connections;
        std::optional<QUuid> defaultConnectionID;
    };
    Snapshot snapshot() const { return {m_connections, m_defaultConnectionID}; }
    void publishFrom(const Snapshot &before);
    void setPersistenceError(const std::optional<QString> &error);
    void setVaultNotice(const std::optional<QString> &notice);
    void record(const QUuid &id, const Change &change);
    AIConnection *find(const QUuid &id);
    void refreshStoredSecrets();

    AICredentialVault &m_vault;
    AIProviderCatalogue m_catalogue;
    QString m_accountKey;
    QString m_directory;
    Clock m_now;
    IdentifierMaker m_makeIdentifier;
    QList<AIConnection> m_connections;
    std::optional<QUuid> m_defaultConnectionID;
    std::optional<QString> m_persistenceError;
    std::optional<QString> m_vaultNotice;
    bool m_writesAreBlocked = false;
};

} // namespace ai
