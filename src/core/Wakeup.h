#pragma once

// Wakeup: something a coroutine waits for (co_await wakeup.wait()) until someone calls wake().
// The waiters resume from the event loop, never inside wake(), and each wait is resumed once
// however many times wake() was called meanwhile; a wake() with nobody waiting is not kept, so
// check the state you wait for before waiting. Internal to core.
//
// (QCoro's signal awaiter is not used for this: with a signal emitted twice before the event loop
// runs, it resumes the same wait twice.)
//
// Thread: the thread it lives in, for wait() and wake() alike. A coroutine still waiting when the
// Wakeup is destroyed is never resumed: keep the Wakeup alive in the waiting frame.

#include <QObject>

#include <coroutine>
#include <vector>

namespace core {

class Wakeup : public QObject
{
public:
    using QObject::QObject;

    struct Awaiter
    {
        Wakeup *wakeup;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) { wakeup->m_waiters.push_back(waiter); }
        void await_resume() const noexcept { }
    };

    Awaiter wait() { return Awaiter {this}; }

    void wake()
    {
        if (m_waiters.empty() || m_resumePending)
            return;
        m_resumePending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_resumePending = false;
                const std::vector<std::coroutine_handle<>> waiters = std::exchange(m_waiters, {});
                for (std::coroutine_handle<> waiter : waiters)
                    waiter.resume();
            },
            Qt::QueuedConnection);
    }

private:
    std::vector<std::coroutine_handle<>> m_waiters;
    bool m_resumePending = false;
};

} // namespace core
