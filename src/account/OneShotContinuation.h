#pragma once

// OneShotContinuation<V, E>: the one result of one browser sign-in attempt, delivered to the one
// coroutine that awaits it. Several paths may try to end the attempt (a failed start, the callback,
// a cancellation, a newer attempt); the first one wins and the others are told so.
//
// Thread: resumeReturning/resumeThrowing may be called from any thread; the awaiting coroutine is
// always resumed later from the event loop of the application's main thread, never inside the
// caller's stack. Copies share one state.

#include "core/Result.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <memory>
#include <mutex>
#include <optional>

namespace account {

template <class V, class E> class OneShotContinuation
{
public:
    using Outcome = core::Result<V, E>;

    OneShotContinuation() : m_state(std::make_shared<State>()) { }

    // Each resumes the waiter unless somebody did before; returns whether this call did.
    bool resumeReturning(V value) const { return finish(Outcome(std::move(value))); }
    bool resumeThrowing(E error) const { return finish(Outcome(core::fail(std::move(error)))); }

    bool isSpent() const
    {
        std::lock_guard guard(m_state->lock);
        return m_state->outcome.has_value();
    }

    // Awaitable once: `Outcome result = co_await continuation.wait();`
    auto wait() const
    {
        struct Awaiter
        {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept { return false; }
            bool await_suspend(std::coroutine_handle<> handle)
            {
                std::lock_guard guard(state->lock);
                if (state->outcome)
                    return false;
                state->waiter = handle;
                return true;
            }
            Outcome await_resume() { return std::move(*state->outcome); }
        };
        return Awaiter {m_state};
    }

private:
    struct State
    {
        std::mutex lock;
        std::optional<Outcome> outcome;
        std::coroutine_handle<> waiter;
    };

    bool finish(Outcome outcome) const
    {
        std::coroutine_handle<> waiter;
        {
            std::lock_guard guard(m_state->lock);
            if (m_state->outcome)
                return false;
            m_state->outcome.emplace(std::move(outcome));
            waiter = std::exchange(m_state->waiter, {});
        }
        if (waiter) {
            // Resume outside the lock and outside the caller's stack.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        }
        return true;
    }

    std::shared_ptr<State> m_state;
};

} // namespace account
