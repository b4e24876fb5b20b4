#pragma once

// OneShotContinuation<V, E>: one outcome, a value or an error, delivered to the one coroutine that
// awaits it. Several paths may try to end the wait (a failed start, a callback, a cancellation, a
// newer attempt); the first one wins and the others are told so. The account's browser sign-in
// uses it for the outcome of one attempt.
//
// Thread: complete() and fail() may be called from any thread; the awaiting coroutine is always
// resumed later from the event loop of the application's main thread, never inside the caller's
// stack, and at once when the outcome was there before it waited. Copies share one state.
// Cancellation: none of its own: whoever cancels ends the wait with fail(its error). A waiter
// whose continuation is never completed nor failed stays suspended.

#include "Result.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <memory>
#include <mutex>
#include <optional>

namespace core {

template <class V, class E> class OneShotContinuation
{
public:
    using Outcome = Result<V, E>;

    OneShotContinuation() : m_state(std::make_shared<State>()) { }

    // Each resumes the waiter unless somebody did before; returns whether this call did.
    bool complete(V value) const { return finish(Outcome(std::move(value))); }
    bool fail(E error) const { return finish(Outcome(core::fail(std::move(error)))); }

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

} // namespace core
