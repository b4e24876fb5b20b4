#pragma once

// test::await(task): runs a QCoro task to its end on this thread (a nested event loop, as
// QCoro::waitFor) and returns its value. Unlike QCoro::waitFor it needs no default constructor
// for the value, so it takes Result<T, E>.

#include <QCoroTask>

#include <optional>
#include <utility>

namespace test {

namespace detail {

template <class T> QCoro::Task<> storeResult(QCoro::Task<T> task, std::optional<T> &out)
{
    out.emplace(co_await std::move(task));
}

} // namespace detail

template <class T> T await(QCoro::Task<T> task)
{
    std::optional<T> result;
    QCoro::waitFor(detail::storeResult(std::move(task), result));
    return std::move(*result);
}

inline void await(QCoro::Task<> task)
{
    QCoro::waitFor(std::move(task));
}

} // namespace test
