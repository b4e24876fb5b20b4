/*
 * Builds the keyring item names and checks values for characters that would break an HTTP header.
 */
#include "AICredentialVault.h"

namespace ai {

QString AICredentialVault::itemName(const QString &accountKey, const QUuid &connection)
{
    // QUuid prints lower-case digits, so they are raised here; changing the case would make stored
    // items unfindable.
    return accountKey + u'/' + connection.toString(QUuid::WithoutBraces).toUpper();
}

QString AICredentialVault::headerItemName(const QString &accountKey, const QUuid &connection, const QString &header)
{
    return itemName(accountKey, connection) + QStringLiteral("/header/") + header.toLower();
}

bool AICredentialVault::isSendable(const QString &value)
{
    for (QChar c : value)
        if (c == u'\r' || c == u'\n' || c == QChar(0))
            return false;
    return true;
}

} // namespace ai
