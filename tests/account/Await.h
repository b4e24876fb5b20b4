#pragma once

// Runs a task to its end in a nested event loop. QCoro::waitFor needs a default-constructible
// result, which core::Result is not, so the result travels in an optional.

#include <QCoroTask>

#include <optional>

namespace accounttest {

template <class T>
T await(QCoro::Task<T> task)
{
    auto wrapped = [](QCoro::Task<T> inner) -> QCoro::Task<std::optional<T>> { co_return co_await std::move(inner); };
    return *QCoro::waitFor(wrapped(std::move(task)));
}

inline void await(QCoro::Task<void> task)
{
    QCoro::waitFor(std::move(task));
}

} // namespace accounttest
