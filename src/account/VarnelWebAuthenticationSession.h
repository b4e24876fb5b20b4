#pragma once

// VarnelWebAuthenticationSession: the browser sign-in on the desktop. authorize() opens the page
// in the desktop's browser (through the injected BrowserLauncher) and waits until the sign-in
// service's redirect to the app's URL scheme comes back: the desktop starts a second instance of
// the app with the callback URL, which hands it to this instance (SignInCallbackRelay), whose
// callbackReceived signal is connected to deliverCallback().
//
// One attempt at a time: a new authorize() ends the older attempt with canceledLogin. The app
// cannot see a browser tab being closed, so the signing-in screen offers cancel(), which ends the
// attempt with canceledLogin too. Destroying the session ends a pending attempt the same way.
//
// Thread: GUI thread. Ownership: a QObject; owns its launcher.
// Signals: authorizingChanged when an attempt starts or ends.

#include "AccountError.h"
#include "BrowserLauncher.h"
#include "WebAuthorizing.h"
#include "core/OneShotContinuation.h"

#include <QObject>
#include <QUuid>

#include <memory>
#include <optional>

namespace account {

class VarnelWebAuthenticationSession : public QObject, public WebAuthorizing
{
    Q_OBJECT
    Q_PROPERTY(bool authorizing READ isAuthorizing NOTIFY authorizingChanged)
public:
    // Uses the desktop's browser.
    explicit VarnelWebAuthenticationSession(QObject *parent = nullptr);
    explicit VarnelWebAuthenticationSession(std::unique_ptr<BrowserLauncher> launcher, QObject *parent = nullptr);
    ~VarnelWebAuthenticationSession() override;

    // Only https pages are opened; anything else fails with invalidAuthorizationResponse.
    QCoro::Task<core::Result<QUrl, AccountError>> authorize(
        QUrl url, QString callbackScheme, BrowserSession session) override;

    bool isAuthorizing() const { return m_current.has_value(); }
    std::optional<QUuid> currentAttemptID() const;

public Q_SLOTS:
    // A URL that arrived for the app's scheme. Ends the pending attempt with it when its scheme is
    // the attempt's callback scheme; a URL that is too long or does not parse ends the attempt with
    // invalidAuthorizationResponse; anything else (no attempt, another scheme) is ignored.
    // Returns whether an attempt was ended.
    bool deliverCallback(const QString &urlText);
    // The learner's Cancel: ends the pending attempt with canceledLogin.
    void cancel() override;

Q_SIGNALS:
    void authorizingChanged(bool authorizing);

private:
    struct Attempt
    {
        QUuid id;
        QString callbackScheme;
        core::OneShotContinuation<QUrl, AccountError> continuation;
    };

    // Forgets the current attempt and hands it back, so it can be ended after the fields are clean.
    std::optional<Attempt> takeCurrent();

    std::unique_ptr<BrowserLauncher> m_launcher;
    std::optional<Attempt> m_current;
};

} // namespace account
