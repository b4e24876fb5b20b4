#pragma once

// Reading the callback URL of an authorisation attempt: state first, then an error reply, then the
// code. Thread: pure functions.

#include "VarnelAuthenticationError.h"
#include "core/Result.h"

#include <QString>
#include <QUrl>

namespace account {

// Longest callback URL accepted (in UTF-16 units of its text). Real callbacks are a few hundred
// characters; anything near this is not from the sign-in service.
inline constexpr qsizetype maximumCallbackLength = 8192;

// The authorisation code of the callback, or:
// - stateMismatch when "state" is missing, has no value, differs from `expectedState` or appears
//   more than once (checked before anything else, so an error reply with a wrong state is a
//   mismatch too);
// - tokenExchangeFailed with "error_description" (else "error") when the callback is an error reply;
// - invalidAuthorizationResponse when the URL is too long, "code", "error" or "error_description"
//   appear more than once, or the code is missing or empty.
// Query items are read from the URL as it is; "+" is not a blank.
core::Result<QString, VarnelAuthenticationError> authorizationCodeFromCallback(
    const QUrl &callback, const QString &expectedState);

} // namespace account
