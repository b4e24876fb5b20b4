#pragma once

// KeychainTokenStoreError: why the secure store (the Secret Service, through qtkeychain) refused a
// load, save or delete. A plain value.

#include <QString>

namespace account {

struct KeychainTokenStoreError
{
    enum class Kind {
        keyringUnavailable, // no Secret Service on the session bus (or no session bus at all)
        unexpectedStatus, // the store answered with an error; `status` is qtkeychain's error code
    };

    Kind kind = Kind::unexpectedStatus;
    int status = 0;

    static KeychainTokenStoreError keyringUnavailable() { return {Kind::keyringUnavailable, 0}; }
    static KeychainTokenStoreError unexpectedStatus(int status) { return {Kind::unexpectedStatus, status}; }

    // The user-facing text; the same for whichever operation failed.
    QString message() const;

    bool operator==(const KeychainTokenStoreError &) const = default;
};

} // namespace account
