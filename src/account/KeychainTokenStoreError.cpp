/*
 * Chooses the learner's text for a keyring failure: a missing keyring gets advice on what to
 * start, and the other kind shows the stored status number.
 */
#include "KeychainTokenStoreError.h"

namespace account {

QString KeychainTokenStoreError::message() const
{
    if (kind == Kind::keyringUnavailable)
        return QStringLiteral("This build can\u2019t use the device\u2019s secure store, so the sign-in can\u2019t be "
                              "remembered. No system keyring is running \u2014 start your desktop\u2019s keyring "
                              "(Secret Service) and sign in again.");
    return QStringLiteral("The device\u2019s secure store refused to save the sign-in (error %1).").arg(status);
}

} // namespace account
