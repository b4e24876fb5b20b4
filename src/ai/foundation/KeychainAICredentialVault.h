#pragma once

// KeychainAICredentialVault: the vault on the system keyring (Secret Service through libsecret's
// synchronous calls, so it can be called from any thread without an event loop). Items carry the
// attributes service = the app id + ".ai" and account = the item name. When the keyring refuses a
// value (or there is no keyring in the session) the value is kept in memory for the rest of the
// run and `memoryReason` says why; reads then find it there. Without a keyring, reads give no
// value and deletions and listings succeed as if nothing were stored.
// Thread: any thread. The lock guards only the in-memory copies and is never held across a
// keyring call. Ownership: one per process, owned by the AI services root.

#include "AICredentialVault.h"

#include <QMap>
#include <QMutex>
#include <QStringList>

namespace ai {

class KeychainAICredentialVault final : public AICredentialVault
{
public:
    // `service` defaults to the build's app id followed by ".ai".
    explicit KeychainAICredentialVault(QString service = defaultService());

    static QString defaultService();

    VaultResult<std::optional<QString>> secret(const QUuid &connection, const QString &accountKey) override;
    VaultResult<void> setSecret(
        const std::optional<QString> &text, const QUuid &connection, const QString &accountKey) override;
    VaultResult<std::optional<QString>> headerValue(
        const QString &header, const QUuid &connection, const QString &accountKey) override;
    VaultResult<void> setHeaderValue(const std::optional<QString> &text, const QString &header, const QUuid &connection,
        const QString &accountKey) override;
    VaultResult<void> removeSecrets(const QUuid &connection, const QString &accountKey) override;
    VaultResult<void> removeAll(const std::optional<QString> &accountKey) override;
    std::optional<QString> memoryReason() const override;

    // The item names of this service in the keyring (empty without a keyring).
    VaultResult<QStringList> listAccounts() const;

private:
    VaultResult<std::optional<QString>> read(const QString &name);
    VaultResult<void> write(const std::optional<QString> &text, const QString &name);
    VaultResult<void> deleteItem(const QString &name) const;

    const QString m_service;
    mutable QMutex m_lock;
    QMap<QString, QString> m_memory;
    std::optional<QString> m_memoryReason;
};

} // namespace ai
