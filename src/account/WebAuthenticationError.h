#pragma once

// WebAuthenticationError: how a browser sign-in attempt ended without a callback. The learner's
// cancellation is told apart from every other failure by its code, canceledLogin (1), so that the
// caller can end quietly. noWebBrowser: nothing on this computer shows web pages, so the sign-in
// page could not be shown.

#include <QString>

namespace account {

struct WebAuthenticationError
{
    enum class Code {
        canceledLogin = 1, // the learner cancelled, or a newer attempt replaced this one
        noWebBrowser = 2, // no browser handles https here; nothing was opened
    };

    Code code = Code::canceledLogin;

    static WebAuthenticationError canceledLogin() { return {Code::canceledLogin}; }
    static WebAuthenticationError noWebBrowser() { return {Code::noWebBrowser}; }

    QString message() const
    {
        if (code == Code::noWebBrowser)
            return QStringLiteral("No web browser on this computer can show the sign-in page. Install one, such as "
                                  "Firefox, and try again.");
        return QStringLiteral("The sign-in was cancelled.");
    }

    bool operator==(const WebAuthenticationError &) const = default;
};

} // namespace account
