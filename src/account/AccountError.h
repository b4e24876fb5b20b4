#pragma once

// AccountError: whatever a sign-in step can fail with, passed on unchanged from where it arose: a
// VarnelAuthenticationError, a transport failure of the HTTP client, a reply or keyring item that
// did not decode, a secure-store failure, or the end of a browser attempt. A plain value.

#include "KeychainTokenStoreError.h"
#include "VarnelAuthenticationError.h"
#include "WebAuthenticationError.h"
#include "core/DecodeError.h"
#include "core/HttpTypes.h"

#include <QString>

#include <variant>

namespace account {

class AccountError
{
public:
    using Value = std::variant<VarnelAuthenticationError, core::HttpError, core::DecodeError, KeychainTokenStoreError,
        WebAuthenticationError>;

    AccountError(VarnelAuthenticationError error) : m_value(std::move(error)) { }
    AccountError(core::HttpError error) : m_value(std::move(error)) { }
    AccountError(core::DecodeError error) : m_value(std::move(error)) { }
    AccountError(KeychainTokenStoreError error) : m_value(std::move(error)) { }
    AccountError(WebAuthenticationError error) : m_value(std::move(error)) { }

    const Value &value() const { return m_value; }
    template <class T> const T *as() const { return std::get_if<T>(&m_value); }

    // The learner closed or cancelled the browser sign-in: end without a message.
    bool isCanceledLogin() const;

    // The user-facing text.
    QString message() const;
    // What the learner reads while a session is kept after this error: what it means for them,
    // then this error's text on a second line.
    QString keptOfflineMessage() const;

    bool operator==(const AccountError &) const = default;

private:
    Value m_value;
};

} // namespace account
