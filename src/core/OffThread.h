#pragma once

// awaitFuture(future): awaits a QFuture and always resumes the awaiting coroutine from its thread's
// event loop, also when the future has finished already (QCoro's own QFuture awaiter then resumes
// at once, inside the co_await, so a caller could see a final state before its intermediate one).
//
// offThread(function, arguments...): runs a pure function (decoding, folding, merging, reading a
// file) on Qt's global thread pool with copies of the arguments and awaits it as above.
//
// Pass a plain function and its arguments rather than a lambda built inside the coroutine: g++ 12
// may destroy the captures of a temporary lambda in a co_await expression twice. The arguments
// are values (never `this`, never a QObject): the work may still run after its starter has gone.
//
// Thread: the awaiting coroutine resumes on the thread that awaited, from its event loop; that
// thread needs a running event loop. A coroutine whose thread's event loop never runs again is
// never resumed.
//
// Cancellation: none of its own. Awaiting neither cancels nor abandons the work, and the awaiter
// resumes only once the future has finished; work that must stop early takes a CancelToken (or a
// QPromise it checks) itself. A future cancelled before it produced a value has none to give, so
// awaitFuture<T> (T not void) is only for futures that always end with a value, as
// QtConcurrent::run's do.
//
// These are the only ways a coroutine awaits a QFuture (tools/check-async.sh reports the others).

#include <QCoroTask>
#include <QFuture>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <coroutine>
#include <type_traits>
#include <utility>

namespace core {

namespace detail {

template <class T> class FutureAwaiter
{
public:
    explicit FutureAwaiter(QFuture<T> future) : m_future(std::move(future)) { }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiter)
    {
        // A watcher reports "finished" through a posted event, even for a future that finished
        // before it was set: the resumption always comes from the event loop, exactly once.
        auto *watcher = new QFutureWatcher<T>();
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, waiter] {
            watcher->disconnect();
            watcher->deleteLater();
            waiter.resume();
        });
        watcher->setFuture(m_future);
    }

    T await_resume()
    {
        if constexpr (!std::is_void_v<T>)
            return m_future.result();
    }

private:
    QFuture<T> m_future;
};

} // namespace detail

template <class T> QCoro::Task<T> awaitFuture(QFuture<T> future)
{
    co_return co_await detail::FutureAwaiter<T>(std::move(future));
}

inline QCoro::Task<> awaitFuture(QFuture<void> future)
{
    co_await detail::FutureAwaiter<void>(std::move(future));
}

template <class F, class... Args>
auto offThread(F function, Args... arguments) -> QCoro::Task<std::invoke_result_t<F, Args...>>
{
    return awaitFuture(QtConcurrent::run(std::move(function), std::move(arguments)...));
}

} // namespace core
