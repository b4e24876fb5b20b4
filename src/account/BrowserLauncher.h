#pragma once

// BrowserLauncher: opens the sign-in page outside the app. Injected into
// VarnelWebAuthenticationSession so that tests can drive the sign-in pages themselves.

#include <QCoroTask>
#include <QUrl>

namespace account {

enum class BrowserSession {
    Shared, // the learner's ordinary browser profile (an existing sign-in may be reused)
    Ephemeral, // a private window where the browser is known; the caller also asks for a new login
};

class BrowserLauncher
{
public:
    virtual ~BrowserLauncher() = default;
    // Whether anything here can show an https page at all; asked before every open(). An
    // implementation touches nothing of itself after its first suspension (the caller may end
    // meanwhile).
    virtual QCoro::Task<bool> canOpenWebPages() { co_return true; }
    // Starts showing the page; false when no browser could be started.
    virtual bool open(const QUrl &url, BrowserSession session) = 0;
};

} // namespace account
