#pragma once

// offThread(function): runs a pure function (decoding, folding, merging) on Qt's global thread
// pool and resumes the awaiting coroutine on its own thread with the result, so the GUI thread
// never parses or converts catalogue data. Internal to the catalogue library.
//
// The function must capture only values (never `this`, never a QObject): it may still run after
// the object that started it has gone. The awaiting coroutine resumes from the event loop.

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>
#include <QCoroTask>

#include <type_traits>

namespace catalogue::detail {

template <class T> QCoro::Task<T> awaitFuture(QFuture<T> future)
{
    co_return co_await future;
}

template <class F> auto offThread(F function) -> QCoro::Task<std::invoke_result_t<F>>
{
    return awaitFuture(QtConcurrent::run(std::move(function)));
}

} // namespace catalogue::detail
