/*
 * Keeps credentials in one map, keyed by the item names that itemName() and headerItemName()
 * build. Secrets and header values share that map and go through read() and write(), which take
 * the lock themselves. QMutex is not recursive here, so a method that calls them must not already
 * hold it.
 */
#include "InMemoryAICredentialVault.h"

namespace ai {

AICredentialVault::VaultResult<std::optional<QString>> InMemoryAICredentialVault::read(const QString &name)
{
    QMutexLocker locker(&m_lock);
    const auto it = m_store.constFind(name);
    if (it == m_store.cend())
        return std::optional<QString>();
    // Sendability is tested on reading only; write() stores such a value without complaint.
    if (!isSendable(*it))
        return core::fail(AICredentialVaultError::unreadable());
    return std::optional<QString>(*it);
}

void InMemoryAICredentialVault::write(const std::optional<QString> &text, const QString &name)
{
    QMutexLocker locker(&m_lock);
    // Storing an empty text means removal, so a later read reports no value instead of an empty
    // one.
    if (!text || text->isEmpty())
        m_store.remove(name);
    else
        m_store.insert(name, *text);
}

AICredentialVault::VaultResult<std::optional<QString>> InMemoryAICredentialVault::secret(
    const QUuid &connection, const QString &accountKey)
{
    return read(itemName(accountKey, connection));
}

AICredentialVault::VaultResult<void> InMemoryAICredentialVault::setSecret(
    const std::optional<QString> &text, const QUuid &connection, const QString &accountKey)
{
    write(text, itemName(accountKey, connection));
    return {};
}

AICredentialVault::VaultResult<std::optional<QString>> InMemoryAICredentialVault::headerValue(
    const QString &header, const QUuid &connection, const QString &accountKey)
{
    return read(headerItemName(accountKey, connection, header));
}

AICredentialVault::VaultResult<void> InMemoryAICredentialVault::setHeaderValue(
    const std::optional<QString> &text, const QString &header, const QUuid &connection, const QString &accountKey)
{
    write(text, headerItemName(accountKey, connection, header));
    return {};
}

AICredentialVault::VaultResult<void> InMemoryAICredentialVault::removeSecrets(
    const QUuid &connection, const QString &accountKey)
{
    const QString key = itemName(accountKey, connection);
    QMutexLocker locker(&m_lock);
    // The slash confines the match to items below this key: for key "a/1", "a/1/x" goes and "a/10"
    // stays.
    m_store.removeIf([&](const auto &entry) { return entry.key() == key || entry.key().startsWith(key + u'/'); });
    return {};
}

AICredentialVault::VaultResult<void> InMemoryAICredentialVault::removeAll(const std::optional<QString> &accountKey)
{
    QMutexLocker locker(&m_lock);
    // No account key empties the whole vault, which differs from an empty key: that only matches
    // names starting with "/".
    if (!accountKey) {
        m_store.clear();
        return {};
    }
    const QString prefix = *accountKey + u'/';
    m_store.removeIf([&](const auto &entry) { return entry.key().startsWith(prefix); });
    return {};
}

QMap<QString, QString> InMemoryAICredentialVault::contents() const
{
    QMutexLocker locker(&m_lock);
    return m_store;
}

} // namespace ai
