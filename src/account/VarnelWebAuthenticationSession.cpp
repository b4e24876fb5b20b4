/*
 * Runs a browser sign-in as a coroutine that stays suspended until a callback URL, a cancel, a
 * newer attempt or the session's destruction settles it. m_current holds the pending attempt, and
 * the code that takes it out also settles its continuation. authorize() keeps its own handle to
 * that continuation, so it can still wait for the outcome once the attempt has left m_current.
 */
#include "VarnelWebAuthenticationSession.h"

#include "AuthorizationCallback.h"
#include "SystemBrowserLauncher.h"

#include <QPointer>

namespace account {

VarnelWebAuthenticationSession::VarnelWebAuthenticationSession(QObject *parent)
    : VarnelWebAuthenticationSession(std::make_unique<SystemBrowserLauncher>(), parent)
{ }

VarnelWebAuthenticationSession::VarnelWebAuthenticationSession(
    std::unique_ptr<BrowserLauncher> launcher, QObject *parent)
    : QObject(parent), m_launcher(std::move(launcher))
{ }

// Empties the field directly instead of through takeCurrent(), so no authorizingChanged is emitted
// by an object that is being destroyed.
VarnelWebAuthenticationSession::~VarnelWebAuthenticationSession()
{
    // The caller is still resumed when the session goes away first.
    if (std::optional<Attempt> attempt = std::exchange(m_current, std::nullopt))
        attempt->continuation.fail(WebAuthenticationError::canceledLogin());
}

std::optional<QUuid> VarnelWebAuthenticationSession::currentAttemptID() const
{
    if (!m_current)
        return std::nullopt;
    return m_current->id;
}

std::optional<VarnelWebAuthenticationSession::Attempt> VarnelWebAuthenticationSession::takeCurrent()
{
    // The field is empty before the signal goes out: a slot that reads isAuthorizing() sees false,
    // and a slot that starts a new attempt does not have it wiped afterwards.
    std::optional<Attempt> attempt = std::exchange(m_current, std::nullopt);
    if (attempt)
        Q_EMIT authorizingChanged(false);
    return attempt;
}

QCoro::Task<core::Result<QUrl, AccountError>> VarnelWebAuthenticationSession::authorize(
    QUrl url, QString callbackScheme, BrowserSession session)
{
    // A newer attempt replaces the one on screen; only that attempt's own caller hears of it.
    if (std::optional<Attempt> older = takeCurrent())
        older->continuation.fail(WebAuthenticationError::canceledLogin());

    const core::OneShotContinuation<QUrl, AccountError> continuation;
    // After a suspension, this id is how the coroutine tells its own attempt from a newer one in
    // m_current.
    const QUuid id = QUuid::createUuid();
    // The scheme is stored in lower case because deliverCallback() lowers the incoming one before
    // comparing: "MyApp" then matches "myapp:".
    m_current = Attempt {id, callbackScheme.toLower(), continuation};
    Q_EMIT authorizingChanged(true);

    const bool launchable = url.isValid() && url.scheme() == QLatin1String("https") && !callbackScheme.isEmpty();
    if (launchable) {
        // The session can be destroyed during the wait, so `self` must be tested before any member
        // is read.
        const QPointer<VarnelWebAuthenticationSession> self(this);
        const bool hasBrowser = co_await m_launcher->canOpenWebPages();
        // Cancelled, replaced or gone meanwhile: the continuation already holds that outcome.
        if (!self || !m_current || m_current->id != id)
            co_return co_await continuation.wait();
        if (!hasBrowser) {
            takeCurrent();
            continuation.fail(WebAuthenticationError::noWebBrowser());
            co_return co_await continuation.wait();
        }
    }
    if (!launchable || !m_launcher->open(url, session)) {
        // The id check keeps a newer attempt from being taken out in place of this one.
        if (m_current && m_current->id == id)
            takeCurrent();
        continuation.fail(VarnelAuthenticationError::invalidAuthorizationResponse());
    }
    // `this` is not touched after this point: the session may be gone when the result comes.
    co_return co_await continuation.wait();
}

bool VarnelWebAuthenticationSession::deliverCallback(const QString &urlText)
{
    if (!m_current)
        return false;
    // The length is checked before parsing, so an overlong text ends the attempt whatever scheme
    // it carries.
    if (urlText.size() > maximumCallbackLength) {
        takeCurrent()->continuation.fail(VarnelAuthenticationError::invalidAuthorizationResponse());
        return true;
    }
    const QUrl url(urlText, QUrl::StrictMode);
    // A text without a scheme, such as "code=1", ends the attempt here; it does not count as a URL
    // for another scheme.
    if (!url.isValid() || url.scheme().isEmpty()) {
        takeCurrent()->continuation.fail(VarnelAuthenticationError::invalidAuthorizationResponse());
        return true;
    }
    if (url.scheme().toLower() != m_current->callbackScheme)
        return false;
    // authorizingChanged(false) goes out before the waiting caller gets its URL.
    takeCurrent()->continuation.complete(url);
    return true;
}

void VarnelWebAuthenticationSession::cancel()
{
    if (std::optional<Attempt> attempt = takeCurrent())
        attempt->continuation.fail(WebAuthenticationError::canceledLogin());
}

} // namespace account
