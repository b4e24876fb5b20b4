/*
 * Stores credentials in the system keyring and falls back to a map in memory when a store call
 * fails. read() asks the map first and the keyring second; write() updates the keyring and then
 * brings the map into line with the outcome. The public accessors only build item names for these
 * two, while the bulk removals clear the map, list the keyring's item names and delete the
 * matching ones one at a time. GLib errors pass through vaultStatus(), which separates a missing
 * keyring from other failures.
 */
#include "KeychainAICredentialVault.h"

// glib's headers use "signals" as an identifier, which Qt defines as a keyword macro.
#undef signals
#include <libsecret/secret.h>
#include <memory>

namespace ai {

namespace {

const SecretSchema *vaultSchema()
{
    // With DONT_MATCH_NAME, libsecret finds items by their attributes alone and ignores the schema
    // name. The entry with a null name ends the attribute list.
    static const SecretSchema schema = {"example.varnel.AICredential", SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

struct GErrorFree
{
    void operator()(GError *error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

// A session without a Secret Service (no bus, nobody owning the name, nothing to start) is
// treated like a build that may not use the store at all: reads find nothing, writes stay in
// memory with the reason.
bool vaultKeyringMissing(const GError *error)
{
    if (error->domain == G_IO_ERROR)
        return true;
    // Error codes are numbered per domain, so the codes below mean something only once the domain
    // is known to be D-Bus.
    if (error->domain != G_DBUS_ERROR)
        return false;
    switch (error->code) {
    case G_DBUS_ERROR_SERVICE_UNKNOWN:
    case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
    case G_DBUS_ERROR_NO_SERVER:
    case G_DBUS_ERROR_DISCONNECTED:
    case G_DBUS_ERROR_FILE_NOT_FOUND:
    case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
    case G_DBUS_ERROR_SPAWN_FORK_FAILED:
    case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
    case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
    case G_DBUS_ERROR_SPAWN_FAILED:
    case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
    case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
    case G_DBUS_ERROR_SPAWN_PERMISSIONS_INVALID:
    case G_DBUS_ERROR_SPAWN_FILE_INVALID:
    case G_DBUS_ERROR_SPAWN_NO_MEMORY:
        return true;
    default:
        return false;
    }
}

// The status of a failed keyring call: missingEntitlement for "no keyring", else the error's
// code made negative (never 0, which means success).
int vaultStatus(const GError *error)
{
    if (vaultKeyringMissing(error))
        return AICredentialVaultError::missingEntitlement;
    // Code 4 becomes -4, code 0 becomes -1, and a code that is already negative stays as it is.
    return error->code > 0 ? -error->code : (error->code == 0 ? -1 : error->code);
}

} // namespace

KeychainAICredentialVault::KeychainAICredentialVault(QString service) : m_service(std::move(service)) { }

QString KeychainAICredentialVault::defaultService()
{
    return QStringLiteral(VARNEL_APP_ID ".ai");
}

std::optional<QString> KeychainAICredentialVault::memoryReason() const
{
    QMutexLocker locker(&m_lock);
    return m_memoryReason;
}

AICredentialVault::VaultResult<std::optional<QString>> KeychainAICredentialVault::read(const QString &name)
{
    {
        // A copy in memory stems from a store that failed, so it is newer than whatever the
        // keyring may still hold and has to win. The inner scope releases the lock before the
        // blocking keyring call.
        QMutexLocker locker(&m_lock);
        const auto it = m_memory.constFind(name);
        if (it != m_memory.cend()) {
            if (!isSendable(*it))
                return core::fail(AICredentialVaultError::unreadable());
            return std::optional<QString>(*it);
        }
    }
    // GLib requires an error pointer to be null before the call. The byte arrays below are named
    // variables because the call receives bare pointers into them; the trailing nullptr ends the
    // attribute list.
    GError *rawError = nullptr;
    const QByteArray service = m_service.toUtf8();
    const QByteArray account = name.toUtf8();
    // Read as bytes with their length: a C string would hide a NUL inside the value.
    SecretValue *value = secret_password_lookup_binary_sync(
        vaultSchema(), nullptr, &rawError, "service", service.constData(), "account", account.constData(), nullptr);
    // Takes ownership at once, so each return below frees the error.
    ErrorPtr error(rawError);
    if (error) {
        const int status = vaultStatus(error.get());
        if (status == AICredentialVaultError::missingEntitlement)
            return std::optional<QString>();
        return core::fail(AICredentialVaultError::unexpected(status));
    }
    // A null result without an error means that no such item exists.
    if (!value)
        return std::optional<QString>();
    gsize length = 0;
    const gchar *data = secret_value_get(value, &length);
    // The bytes are copied here because the data belongs to the secret value, which is released on
    // the next line.
    const QByteArray bytes(data, qsizetype(length));
    secret_value_unref(value);
    // g_utf8_validate counts NUL as invalid; a NUL is a damaged value, not a foreign encoding.
    if (bytes.contains('\0'))
        return core::fail(AICredentialVaultError::unreadable());
    // Bytes that are not UTF-8 are reported as no value, unlike the NUL case above, which is an
    // error.
    if (!g_utf8_validate(bytes.constData(), bytes.size(), nullptr))
        return std::optional<QString>();
    const QString text = QString::fromUtf8(bytes);
    if (!isSendable(text))
        return core::fail(AICredentialVaultError::unreadable());
    return std::optional<QString>(text);
}

AICredentialVault::VaultResult<void> KeychainAICredentialVault::deleteItem(const QString &name) const
{
    GError *rawError = nullptr;
    const QByteArray service = m_service.toUtf8();
    const QByteArray account = name.toUtf8();
    // The boolean result is not used: without an error, false only means that nothing matched, so
    // deleting an absent item succeeds. Copies in memory are left to the callers.
    secret_password_clear_sync(
        vaultSchema(), nullptr, &rawError, "service", service.constData(), "account", account.constData(), nullptr);
    ErrorPtr error(rawError);
    if (error) {
        const int status = vaultStatus(error.get());
        // Without a keyring there is nothing to delete, so that status counts as success.
        if (status != AICredentialVaultError::missingEntitlement)
            return core::fail(AICredentialVaultError::unexpected(status));
    }
    return {};
}

AICredentialVault::VaultResult<void> KeychainAICredentialVault::write(
    const std::optional<QString> &text, const QString &name)
{
    // An empty text is a removal. The memory copy goes first, since read() would otherwise still
    // find it after the keyring item is gone.
    if (!text || text->isEmpty()) {
        {
            QMutexLocker locker(&m_lock);
            m_memory.remove(name);
        }
        return deleteItem(name);
    }
    GError *rawError = nullptr;
    const QByteArray service = m_service.toUtf8();
    const QByteArray account = name.toUtf8();
    const QByteArray value = text->toUtf8();
    const QByteArray label = QByteArrayLiteral("Varnel AI credential ") + account;
    // Storing replaces an item with the same attributes, so there is no separate update.
    SecretValue *secretValue = secret_value_new(value.constData(), value.size(), "text/plain");
    secret_password_store_binary_sync(vaultSchema(), SECRET_COLLECTION_DEFAULT, label.constData(), secretValue, nullptr,
        &rawError, "service", service.constData(), "account", account.constData(), nullptr);
    secret_value_unref(secretValue);
    ErrorPtr error(rawError);
    // Locked only now, after the blocking store call, to cover the map and the reason together.
    QMutexLocker locker(&m_lock);
    if (!error) {
        // An older fallback copy has to go once the keyring has accepted a value; read() prefers
        // memory and would keep returning the outdated one.
        m_memory.remove(name);
        return {};
    }
    // The caller gets a failure although the value stays usable: read() finds it in memory until a
    // later write or removal. A missing keyring is a failure here too, whereas read() and
    // deleteItem() treat it as a normal outcome.
    const AICredentialVaultError failure = AICredentialVaultError::unexpected(vaultStatus(error.get()));
    m_memory.insert(name, *text);
    m_memoryReason = failure.message();
    return core::fail(failure);
}

AICredentialVault::VaultResult<QStringList> KeychainAICredentialVault::listAccounts() const
{
    GError *rawError = nullptr;
    const QByteArray service = m_service.toUtf8();
    // Searching by service alone matches the items of every account. SECRET_SEARCH_ALL is needed
    // because the default is to return just one match, and without the load flag the search does
    // not fetch the secrets themselves.
    GList *items = secret_password_search_sync(
        vaultSchema(), SECRET_SEARCH_ALL, nullptr, &rawError, "service", service.constData(), nullptr);
    ErrorPtr error(rawError);
    if (error) {
        const int status = vaultStatus(error.get());
        if (status == AICredentialVaultError::missingEntitlement)
            return QStringList();
        return core::fail(AICredentialVaultError::unexpected(status));
    }
    QStringList accounts;
    for (GList *it = items; it; it = it->next) {
        GHashTable *attributes = secret_retrievable_get_attributes(SECRET_RETRIEVABLE(it->data));
        if (!attributes)
            continue;
        // The account text belongs to the attribute table, so it is converted to a QString before
        // the table is released. Items without this attribute are skipped.
        if (const auto *account = static_cast<const char *>(g_hash_table_lookup(attributes, "account")))
            accounts << QString::fromUtf8(account);
        g_hash_table_unref(attributes);
    }
    // Frees the list nodes and drops the reference held on each item.
    g_list_free_full(items, g_object_unref);
    return accounts;
}

AICredentialVault::VaultResult<std::optional<QString>> KeychainAICredentialVault::secret(
    const QUuid &connection, const QString &accountKey)
{
    return read(itemName(accountKey, connection));
}

AICredentialVault::VaultResult<void> KeychainAICredentialVault::setSecret(
    const std::optional<QString> &text, const QUuid &connection, const QString &accountKey)
{
    return write(text, itemName(accountKey, connection));
}

AICredentialVault::VaultResult<std::optional<QString>> KeychainAICredentialVault::headerValue(
    const QString &header, const QUuid &connection, const QString &accountKey)
{
    return read(headerItemName(accountKey, connection, header));
}

AICredentialVault::VaultResult<void> KeychainAICredentialVault::setHeaderValue(
    const std::optional<QString> &text, const QString &header, const QUuid &connection, const QString &accountKey)
{
    return write(text, headerItemName(accountKey, connection, header));
}

AICredentialVault::VaultResult<void> KeychainAICredentialVault::removeSecrets(
    const QUuid &connection, const QString &accountKey)
{
    const QString key = itemName(accountKey, connection);
    {
        QMutexLocker locker(&m_lock);
        m_memory.removeIf([&](const auto &entry) { return entry.key().startsWith(key); });
    }
    // Header item names cannot be derived from the connection alone, so the stored names are
    // listed and filtered.
    CORE_TRY_ASSIGN(QStringList accounts, listAccounts());
    for (const QString &name : accounts) {
        // Takes the connection's own item and those below it; the slash keeps a longer name that
        // merely begins with the same text.
        if (name != key && !name.startsWith(key + u'/'))
            continue;
        CORE_TRY(deleteItem(name));
    }
    return {};
}

AICredentialVault::VaultResult<void> KeychainAICredentialVault::removeAll(const std::optional<QString> &accountKey)
{
    // The slash makes the account a whole path segment: account "a" matches "a/1" but not "ab/1".
    // Without an account the prefix stays unused.
    const QString prefix = accountKey ? *accountKey + u'/' : QString();
    {
        QMutexLocker locker(&m_lock);
        if (accountKey)
            m_memory.removeIf([&](const auto &entry) { return entry.key().startsWith(prefix); });
        else
            m_memory.clear();
    }
    CORE_TRY_ASSIGN(QStringList accounts, listAccounts());
    for (const QString &name : accounts) {
        // With no account given, nothing is skipped and each listed item of this service is
        // deleted.
        if (accountKey && !name.startsWith(prefix))
            continue;
        CORE_TRY(deleteItem(name));
    }
    return {};
}

} // namespace ai
