#pragma once

// StreamQueue<T, E>: the items of one stream, handed in order from the work that makes them to
// the one reader that awaits them. Unbounded: nothing is dropped, items wait until read. The
// producer ends the stream exactly once, with finish() or with fail(error); calls after the end
// are ignored. The reader gets each item, then std::nullopt after a finish, or the error.
//
// Thread: one thread (the producer's and the reader's alike), whose event loop must run. The
// reader resumes from the event loop, never inside push(), finish() or fail(). One read at a time.
// Ownership: copies share one state; a reader waiting in next() keeps it alive. Cancellation: none
// of its own: the producer that stops early ends the stream with its cancellation error. A
// producer that never ends the stream leaves its reader waiting.

#include "Result.h"

#include <QCoroTask>
#include <QTimer>

#include <coroutine>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

namespace core {

template <class T, class E> class StreamQueue
{
public:
    StreamQueue() : m_state(std::make_shared<State>()) { }

    // Producer side.
    void push(T item) const
    {
        if (m_state->end)
            return;
        m_state->items.push_back(std::move(item));
        wake(m_state);
    }

    void finish() const
    {
        if (m_state->end)
            return;
        m_state->end.emplace(std::nullopt);
        wake(m_state);
    }

    void fail(E error) const
    {
        if (m_state->end)
            return;
        m_state->end.emplace(std::move(error));
        wake(m_state);
    }

    bool hasEnded() const { return m_state->end.has_value(); }

    // Reader side: the next item; std::nullopt after the finish; the error the stream failed with.
    QCoro::Task<Result<std::optional<T>, E>> next() const
    {
        const std::shared_ptr<State> state = m_state;
        while (state->items.empty() && !state->end)
            co_await Waiter {state.get()};
        if (!state->items.empty()) {
            T item = std::move(state->items.front());
            state->items.pop_front();
            co_return std::optional<T>(std::move(item));
        }
        if (*state->end)
            co_return core::fail(E(**state->end));
        co_return std::optional<T>();
    }

private:
    struct State
    {
        std::deque<T> items;
        std::optional<std::optional<E>> end; // set once: none for a finish, else the error
        std::coroutine_handle<> waiter;
        bool wakePending = false;
    };

    struct Waiter
    {
        State *state;
        bool await_ready() const noexcept { return !state->items.empty() || state->end.has_value(); }
        void await_suspend(std::coroutine_handle<> waiter) { state->waiter = waiter; }
        void await_resume() const noexcept { }
    };

    static void wake(const std::shared_ptr<State> &state)
    {
        if (!state->waiter || state->wakePending)
            return;
        state->wakePending = true;
        QTimer::singleShot(0, [state] {
            state->wakePending = false;
            if (const std::coroutine_handle<> waiter = std::exchange(state->waiter, {}))
                waiter.resume();
        });
    }

    std::shared_ptr<State> m_state;
};

} // namespace core
