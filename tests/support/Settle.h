#pragma once

// test::waitUntilSettled(ready): runs the event loop until `ready()` holds, no detached task runs
// and Qt's global thread pool is idle, at two checks with a whole turn of the event loop between
// them. One check is not enough: a result that arrives in that turn (a rendered page, a decoded
// cover) may start the next piece of work. For screenshots, which must not catch a view half way.
// Gives whether that happened within `limitMs`.

#include "core/DetachedTasks.h"

#include <QTest>
#include <QThreadPool>

namespace test {

// Runs the event loop until no detached task (loads, fetches, writes) runs, so each result has met
// its owner (or found it gone). Gives whether that happened within `limitMs`.
inline bool waitForDetachedWork(int limitMs = 20'000)
{
    return QTest::qWaitFor([] { return core::DetachedTasks::instance().running() == 0; }, limitMs);
}

inline bool backgroundIsIdle()
{
    return core::DetachedTasks::instance().running() == 0 && QThreadPool::globalInstance()->activeThreadCount() == 0;
}

template <class Predicate> bool waitUntilSettled(Predicate ready, int limitMs = 20'000)
{
    bool heldBefore = false;
    return QTest::qWaitFor(
        [&] {
            const bool holds = ready() && backgroundIsIdle();
            const bool settled = heldBefore && holds;
            heldBefore = holds;
            return settled;
        },
        limitMs);
}

inline bool waitUntilSettled()
{
    return waitUntilSettled([] { return true; });
}

} // namespace test
