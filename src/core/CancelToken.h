#pragma once

// CancelToken: the one way to cancel asynchronous work (QCoro has none). Copies share one state;
// passing a token down an async call lets the caller cancel everything it started: the live
// QNetworkReply is aborted, sleeps wake up, and the work ends with its cancellation error.
//
// Thread: cancel() may be called from any thread; callbacks registered with onCancel() run in the
// thread of their context object (queued when that is another thread). A child token is cancelled
// with its parent, but cancelling the child leaves the parent alone (one batch of work inside a
// larger operation).

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>

namespace core {

class CancelState;

class CancelToken
{
public:
    CancelToken();

    void cancel() const;
    bool isCancelled() const;

    CancelToken child() const;

    // Runs `callback` once when the token is cancelled, or at once (synchronously) when it already
    // is. The registration ends when `context` is destroyed or the returned connection is
    // disconnected.
    QMetaObject::Connection onCancel(QObject *context, std::function<void()> callback) const;

    bool operator==(const CancelToken &other) const { return m_state == other.m_state; }

private:
    explicit CancelToken(std::shared_ptr<CancelState> state);
    std::shared_ptr<CancelState> m_state;
};

} // namespace core
