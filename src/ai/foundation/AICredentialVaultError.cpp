/*
 * Turns a vault error into one translated sentence for the user.
 */
#include "AICredentialVaultError.h"

#include <QCoreApplication>

namespace ai {

QString AICredentialVaultError::message() const
{
    // Tested before status, because unreadable() leaves status at 0 and would otherwise be
    // reported as "error 0".
    if (kind == Case::unreadableValue)
        return QCoreApplication::translate("AICredentialVault", "The saved key could not be read. Enter it again.");
    if (status == missingEntitlement)
        return QCoreApplication::translate("AICredentialVault",
            "This build can\u2019t use the device\u2019s secure store, so the key is kept only until you quit.");
    return QCoreApplication::translate(
        "AICredentialVault", "The device\u2019s secure store refused the key (error %1).")
        .arg(status);
}

} // namespace ai
