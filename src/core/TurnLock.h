#pragma once

// TurnLock: one turn at a time for work that must not overlap (a store's loads, mutations and
// resets), given in the order it was asked for. `co_await lock.take()` waits for the turn (or has
// it at once when nobody holds it); release() hands it to the next waiter, which resumes from the
// event loop, never inside release(). Every taken turn must be released exactly once.
//
// Thread: one thread, whose event loop must run. Destroying the lock resumes every waiter from the
// event loop (one the turn was just handed to included), so no frame is left suspended: a waiter
// must check that its owner still lives (a QPointer) after the co_await, and then neither use the
// owner nor release. Cancellation: none; a waiter that no longer wants the turn takes it and
// releases it.

#include <QTimer>

#include <coroutine>
#include <deque>
#include <utility>

namespace core {

class TurnLock
{
public:
    TurnLock() = default;
    TurnLock(const TurnLock &) = delete;
    TurnLock &operator=(const TurnLock &) = delete;

    ~TurnLock()
    {
        for (std::coroutine_handle<> waiter : std::exchange(m_waiting, {}))
            resumeLater(waiter);
    }

    struct Awaiter
    {
        TurnLock *lock;
        bool await_ready() const noexcept
        {
            if (lock->m_held)
                return false;
            lock->m_held = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> waiter) { lock->m_waiting.push_back(waiter); }
        void await_resume() const noexcept { }
    };

    [[nodiscard]] Awaiter take() { return Awaiter {this}; }

    void release()
    {
        if (m_waiting.empty()) {
            m_held = false;
            return;
        }
        // The turn passes on directly (it stays held), so nobody can take it in between.
        const std::coroutine_handle<> next = m_waiting.front();
        m_waiting.pop_front();
        resumeLater(next);
    }

    bool isHeld() const { return m_held; }

private:
    // The resumption does not touch the lock: it may run after the lock has gone.
    static void resumeLater(std::coroutine_handle<> waiter)
    {
        QTimer::singleShot(0, [waiter] { waiter.resume(); });
    }

    bool m_held = false;
    std::deque<std::coroutine_handle<>> m_waiting;
};

} // namespace core
