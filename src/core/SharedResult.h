#pragma once

// SharedResult<T>: one result that many coroutines await. A QCoro task can be awaited only once,
// so single-flight work (one detail load per id, one token refresh) publishes its outcome here and
// every caller that joined in the meantime gets the same value.
//
// Thread: one thread (the GUI thread). Ownership: copies share one state.

#include <QCoroTask>

#include <memory>
#include <optional>

namespace core {

template <class T>
class SharedResult
{
public:
    SharedResult();

    bool isReady() const;
    // Stores the value and wakes every waiter. Only the first call counts.
    void set(T value) const;
    // The value, at once when ready, else once set() is called.
    QCoro::Task<T> wait() const;
};

} // namespace core
