/*
 * Checks a result that is set once and read by many coroutines. Copies share one state, so a value
 * set through one copy reaches waiters that hold another, whether they joined before or after it
 * was set.
 */
#include "core/SharedResult.h"

#include "support/Await.h"

#include <QCoroTask>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

using namespace core;

namespace {

QCoro::Task<> collect(SharedResult<QString> shared, std::vector<QString> &seen)
{
    seen.push_back(co_await shared.wait());
}

} // namespace

TEST(SharedResult, EveryWaiterGetsTheOneValue)
{
    SharedResult<QString> shared;
    std::vector<QString> seen;
    // Each call runs up to its wait and suspends, so three waiters are pending before set().
    QCoro::Task<> first = collect(shared, seen);
    QCoro::Task<> second = collect(shared, seen);
    QCoro::Task<> third = collect(shared, seen);
    EXPECT_FALSE(shared.isReady());

    shared.set(QStringLiteral("value"));
    EXPECT_TRUE(seen.empty()) << "waiters resume from the event loop, not inside set()";
    shared.set(QStringLiteral("ignored"));

    test::await(std::move(first));
    test::await(std::move(second));
    test::await(std::move(third));
    EXPECT_EQ(seen, std::vector<QString>(3, QStringLiteral("value")));
    EXPECT_TRUE(shared.isReady());

    // Joining after the fact gets the value at once.
    EXPECT_EQ(test::await(shared.wait()), QStringLiteral("value"));
}

TEST(SharedResult, WaitersJoiningWhileTheWorkRunsAreWokenLater)
{
    SharedResult<int> shared;
    // The timer fires only while test::await() runs the event loop, so the wait starts before the
    // value exists.
    QTimer::singleShot(20, [shared] { shared.set(7); });
    EXPECT_EQ(test::await(shared.wait()), 7);
}
