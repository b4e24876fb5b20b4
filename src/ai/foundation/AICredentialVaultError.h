#pragma once

// AICredentialVaultError: why the secure store did not do what the vault asked.
//  - unexpectedStatus: the store refused (status: the store's error code; missingEntitlement
//    stands for "no usable keyring in this session").
//  - unreadableValue: a stored value holds a line break or NUL; it is never put on the wire.
// Thread: value type, any thread.

#include <QString>

namespace ai {

struct AICredentialVaultError
{
    enum class Case { unexpectedStatus, unreadableValue };
    static constexpr int missingEntitlement = -34018;

    Case kind = Case::unexpectedStatus;
    int status = 0;

    static AICredentialVaultError unexpected(int status) { return {Case::unexpectedStatus, status}; }
    static AICredentialVaultError unreadable() { return {Case::unreadableValue, 0}; }

    QString message() const;

    bool operator==(const AICredentialVaultError &) const = default;
};

} // namespace ai
