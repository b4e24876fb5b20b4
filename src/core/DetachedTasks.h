#pragma once

// DetachedTasks: the one way to start a coroutine that nobody awaits. startDetached(guard, task,
// onResult) runs `task` to its end while the application runs; when it ends, `onResult(guard,
// value)` is called only if the guard object still lives (a QPointer watches it), so a widget or
// store that has gone never sees a late result. Every detached task is counted, and quitting
// first cancels quitToken() (pass it, or a child of it, into the task) and then waits a bounded
// time for the count to reach zero (finishOnQuit), so no frame is left suspended unseen.
//
// Thread: a task may be started on any thread whose event loop runs (a store made on a worker
// thread starts its load there); it runs and delivers its result on that thread. The count is
// shared by all threads; finishOnQuit runs on the GUI thread. Ownership: instance() is created on
// first use and lives for the process. A task must reach its end by itself or through the token;
// one that does neither is reported by finishOnQuit.

#include "CancelToken.h"

#include <QCoroTask>
#include <QMutex>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <type_traits>
#include <utility>

namespace core {

class DetachedTasks
{
public:
    static DetachedTasks &instance();

    // Cancelled when the application quits: the token detached work listens to.
    CancelToken quitToken() const;
    int running() const { return m_running.load(std::memory_order_acquire); }

    // Cancels quitToken() and runs the event loop until every detached task has ended or `limit`
    // has passed; gives how many were still running. Call once, after the main event loop ended.
    int finishOnQuit(std::chrono::milliseconds limit);
    // A new quit token, not cancelled, after finishOnQuit: for an app started again in the same
    // process (the tests' restarts). Tasks holding the old token stay cancelled.
    void startOver();

    // Internal to startDetached.
    void started() { m_running.fetch_add(1, std::memory_order_relaxed); }
    void ended() { m_running.fetch_sub(1, std::memory_order_release); }

private:
    DetachedTasks() = default;

    // Read from any thread; replaced only by startOver().
    mutable QMutex m_quitLock;
    CancelToken m_quit;
    std::atomic<int> m_running = 0;
};

namespace detail {

template <class G, class T, class F> QCoro::Task<> runDetached(QPointer<G> guard, QCoro::Task<T> task, F onResult)
{
    DetachedTasks::instance().started();
    if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
        if (guard)
            onResult(guard.data());
    } else {
        T value = co_await std::move(task);
        if (guard)
            onResult(guard.data(), std::move(value));
    }
    DetachedTasks::instance().ended();
}

} // namespace detail

// Starts `task` detached; `onResult(G *guard[, T value])` runs when it ends while `guard` lives.
template <class G, class T, class F> void startDetached(G *guard, QCoro::Task<T> task, F onResult)
{
    static_assert(std::is_base_of_v<QObject, G>, "the guard is a QObject");
    // The frame ends by itself; the returned handle is dropped on purpose.
    [[maybe_unused]] QCoro::Task<> handle
        = detail::runDetached(QPointer<G>(guard), std::move(task), std::move(onResult));
}

// Starts `task` detached with nothing to do at its end.
template <class T> void startDetached(QCoro::Task<T> task)
{
    [[maybe_unused]] QCoro::Task<> handle
        = detail::runDetached(QPointer<QObject>(), std::move(task), [](auto &&...) {});
}

} // namespace core
