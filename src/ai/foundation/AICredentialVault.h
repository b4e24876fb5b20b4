#pragma once

// AICredentialVault: API keys and extra header values per connection and account, kept in the
// system keyring and never in a file. Item names: "<accountKey>/<UPPER-UUID>" for a key and
// "<accountKey>/<UPPER-UUID>/header/<lower-case name>" for a header value, so every item of a
// connection begins with its key item's name.
// A value holding CR, LF or NUL reads as `unreadableValue`: it would split or cut an HTTP header.
// Thread: implementations are safe to call from any thread.

#include "AICredentialVaultError.h"
#include "core/Result.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace ai {

class AICredentialVault
{
public:
    template <class T> using VaultResult = core::Result<T, AICredentialVaultError>;

    virtual ~AICredentialVault() = default;

    virtual VaultResult<std::optional<QString>> secret(const QUuid &connection, const QString &accountKey) = 0;
    // An absent or empty text deletes the key.
    virtual VaultResult<void> setSecret(
        const std::optional<QString> &text, const QUuid &connection, const QString &accountKey)
        = 0;
    virtual VaultResult<std::optional<QString>> headerValue(
        const QString &header, const QUuid &connection, const QString &accountKey)
        = 0;
    virtual VaultResult<void> setHeaderValue(
        const std::optional<QString> &text, const QString &header, const QUuid &connection, const QString &accountKey)
        = 0;
    // The key and every header value of the connection.
    virtual VaultResult<void> removeSecrets(const QUuid &connection, const QString &accountKey) = 0;
    // Every item of the account; with no account, every item of the vault.
    virtual VaultResult<void> removeAll(const std::optional<QString> &accountKey) = 0;
    // Why values are held only in memory; none while the keyring accepts everything.
    virtual std::optional<QString> memoryReason() const = 0;

    static QString itemName(const QString &accountKey, const QUuid &connection);
    static QString headerItemName(const QString &accountKey, const QUuid &connection, const QString &header);
    // Whether a value can be sent: no CR, LF or NUL.
    static bool isSendable(const QString &value);
};

} // namespace ai
