#pragma once

// offThread(function, arguments...): runs a pure function (decoding, folding, merging) on Qt's
// global thread pool with copies of the arguments and resumes the awaiting coroutine on its own
// thread with the result, so the GUI thread never parses or converts catalogue data. Internal to
// the catalogue library.
//
// Pass a plain function and its arguments rather than a lambda built inside the coroutine: g++ 12
// may destroy the captures of a temporary lambda in a co_await expression twice. The arguments
// are values (never `this`, never a QObject): the work may still run after its starter has gone.
// The awaiting coroutine resumes from the event loop.

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>

namespace catalogue::detail {

template <class T> QCoro::Task<T> awaitFuture(QFuture<T> future)
{
    co_return co_await future;
}

template <class F, class... Args>
auto offThread(F function, Args... arguments) -> QCoro::Task<std::invoke_result_t<F, Args...>>
{
    return awaitFuture(QtConcurrent::run(std::move(function), std::move(arguments)...));
}

} // namespace catalogue::detail
