#pragma once

// WebAuthorizing: shows the platform's sign-in page and returns the callback URL that the sign-in
// service redirected to. The session store holds its web authorizer through this contract.

#include "AccountError.h"
#include "BrowserLauncher.h"
#include "core/Result.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

namespace account {

class WebAuthorizing
{
public:
    virtual ~WebAuthorizing() = default;

    // Opens `url` and waits for the redirect to `callbackScheme`. Ends with the whole callback URL,
    // or with an AccountError: WebAuthenticationError::canceledLogin when the learner cancelled
    // (or a newer attempt replaced this one), invalidAuthorizationResponse when the page could not
    // be shown or the callback was unusable.
    virtual QCoro::Task<core::Result<QUrl, AccountError>> authorize(
        QUrl url, QString callbackScheme, BrowserSession session)
        = 0;

    // The learner's Cancel for a page they walked away from (the app cannot see a browser tab
    // close): ends the pending attempt with canceledLogin. Does nothing when none is pending.
    virtual void cancel() = 0;
};

} // namespace account
