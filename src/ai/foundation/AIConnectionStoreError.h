#pragma once

// AIConnectionStoreError: why the connection store could not save, delete or remove. A blocked
// or failed write is a storage error with its own sentence (never a base-URL error); a refused
// keyring operation carries the vault's sentence. Thread: value type, any thread.

#include <QString>

namespace ai {

struct AIConnectionStoreError
{
    enum class Case {
        writesBlocked, // the file is read-only here (newer schema, unreadable file)
        writeFailed, // writing or deleting the file failed
        vaultFailed, // the keyring refused
    };

    Case kind = Case::writeFailed;
    QString sentence; // what message() gives the learner

    QString message() const { return sentence; }

    bool operator==(const AIConnectionStoreError &) const = default;
};

} // namespace ai
