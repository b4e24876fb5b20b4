#pragma once

// SharedResult<T>: one result that many coroutines await. A QCoro task can be awaited only once,
// so single-flight work (one detail load per id, one token refresh) publishes its outcome here and
// every caller that joined in the meantime gets the same value.
//
// Thread: one thread (the GUI thread). Ownership: copies share one state.
// Waiters resume from the event loop after set() has returned (never inside set()), each with its
// own copy of the value. The producer must always call set(), with an error value when the work
// fails or is cancelled: a waiter is never woken otherwise.

#include <QCoroTask>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace core {

template <class T> class SharedResult
{
public:
    SharedResult() : m_state(std::make_shared<State>()) { }

    bool isReady() const { return m_state->value.has_value(); }

    // Stores the value and wakes every waiter. Only the first call counts.
    void set(T value) const
    {
        if (m_state->value)
            return;
        m_state->value.emplace(std::move(value));
        std::vector<std::coroutine_handle<>> waiters = std::exchange(m_state->waiters, {});
        if (waiters.empty())
            return;
        QTimer::singleShot(0, [waiters = std::move(waiters)] {
            for (std::coroutine_handle<> waiter : waiters)
                waiter.resume();
        });
    }

    // The value, at once when ready, else once set() is called.
    QCoro::Task<T> wait() const
    {
        const std::shared_ptr<State> state = m_state;
        if (!state->value)
            co_await Waiter {state.get()};
        co_return T(*state->value); // a copy: QCoro moves from an lvalue given to co_return
    }

private:
    struct State
    {
        std::optional<T> value;
        std::vector<std::coroutine_handle<>> waiters;
    };

    struct Waiter
    {
        State *state;
        bool await_ready() const noexcept { return state->value.has_value(); }
        void await_suspend(std::coroutine_handle<> waiter) { state->waiters.push_back(waiter); }
        void await_resume() const noexcept { }
    };

    std::shared_ptr<State> m_state;
};

} // namespace core
