#pragma once

// WebAuthenticationError: how a browser sign-in attempt ended without a callback. The learner's
// cancellation is told apart from every other failure by its code, canceledLogin (1), so that the
// caller can end quietly.

#include <QString>

namespace account {

struct WebAuthenticationError
{
    enum class Code {
        canceledLogin = 1, // the learner cancelled, or a newer attempt replaced this one
    };

    Code code = Code::canceledLogin;

    static WebAuthenticationError canceledLogin() { return {Code::canceledLogin}; }

    QString description() const { return QStringLiteral("The sign-in was cancelled."); }

    bool operator==(const WebAuthenticationError &) const = default;
};

} // namespace account
