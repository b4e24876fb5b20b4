#pragma once

// InMemoryAICredentialVault: the vault contract on a map in memory (tests and tools; the app
// uses KeychainAICredentialVault). Never fails except for an unsendable value on read.
// Thread: any thread; one lock held for each whole operation.

#include "AICredentialVault.h"

#include <QMap>
#include <QMutex>

namespace ai {

class InMemoryAICredentialVault final : public AICredentialVault
{
public:
    VaultResult<std::optional<QString>> secret(const QUuid &connection, const QString &accountKey) override;
    VaultResult<void> setSecret(
        const std::optional<QString> &text, const QUuid &connection, const QString &accountKey) override;
    VaultResult<std::optional<QString>> headerValue(
        const QString &header, const QUuid &connection, const QString &accountKey) override;
    VaultResult<void> setHeaderValue(const std::optional<QString> &text, const QString &header, const QUuid &connection,
        const QString &accountKey) override;
    VaultResult<void> removeSecrets(const QUuid &connection, const QString &accountKey) override;
    VaultResult<void> removeAll(const std::optional<QString> &accountKey) override;
    std::optional<QString> memoryReason() const override { return std::nullopt; }

    // Every item name and value, for tests that look for leaks.
    QMap<QString, QString> contents() const;

private:
    VaultResult<std::optional<QString>> read(const QString &name);
    void write(const std::optional<QString> &text, const QString &name);

    mutable QMutex m_lock;
    QMap<QString, QString> m_store;
};

} // namespace ai
