#pragma once

// OAuthTokenPersisting: where the session store keeps the token set between launches.
//
// Thread: the GUI thread. The operations are coroutines; a conformer runs them one after another
// in the order they were called, so an unawaited remove() cannot overtake a later save().
// Failures are returned, never recovered from; nothing is cached in memory.

#include "AccountError.h"
#include "OAuthTokenSet.h"
#include "core/Result.h"

#include <QCoroTask>

#include <optional>

namespace account {

class OAuthTokenPersisting
{
public:
    virtual ~OAuthTokenPersisting() = default;

    // The stored set, or nullopt when nothing is stored. An item that does not decode gives the
    // decoder's error (a core::DecodeError inside the AccountError).
    virtual QCoro::Task<core::Result<std::optional<OAuthTokenSet>, AccountError>> load() = 0;
    // Replaces whatever is stored.
    virtual QCoro::Task<core::Result<void, AccountError>> save(OAuthTokenSet tokens) = 0;
    // Deletes the stored set; deleting nothing succeeds.
    virtual QCoro::Task<core::Result<void, AccountError>> remove() = 0;
};

} // namespace account
