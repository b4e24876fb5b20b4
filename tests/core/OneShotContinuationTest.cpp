/*
 * Checks a continuation that takes one result, a value or an error, and hands it to a waiting
 * coroutine. Copies share their state: the coroutines below hold their own copy by value, and the
 * test resumes them through its own.
 */
#include "core/OneShotContinuation.h"

#include "support/Await.h"

#include <QCoroTask>
#include <QString>

#include <gtest/gtest.h>

#include <optional>

using namespace core;

namespace {

QCoro::Task<Result<int, QString>> waitFor(OneShotContinuation<int, QString> continuation)
{
    co_return co_await continuation.wait();
}

QCoro::Task<> record(OneShotContinuation<int, QString> continuation, std::optional<Result<int, QString>> &seen)
{
    // Fills seen only after the wait is over, so an empty optional shows that the coroutine is
    // still suspended.
    seen.emplace(co_await continuation.wait());
}

} // namespace

TEST(OneShotContinuationTest, OnlyTheFirstResumptionCounts)
{
    // The result arrives before there is a waiter, so it has to be kept until waitFor() asks for
    // it.
    OneShotContinuation<int, QString> continuation;
    EXPECT_TRUE(continuation.complete(1));
    EXPECT_FALSE(continuation.fail(QStringLiteral("late")));
    EXPECT_FALSE(continuation.complete(2));
    EXPECT_TRUE(continuation.isSpent());
    EXPECT_EQ(*test::await(waitFor(continuation)), 1);
}

TEST(OneShotContinuationTest, TheWaiterResumesFromTheEventLoopWithTheError)
{
    OneShotContinuation<int, QString> continuation;
    std::optional<Result<int, QString>> seen;
    QCoro::Task<> waiter = record(continuation, seen);
    EXPECT_FALSE(continuation.isSpent());

    EXPECT_TRUE(continuation.fail(QStringLiteral("cancelled")));
    EXPECT_FALSE(seen.has_value()) << "the waiter resumes from the event loop, not inside fail()";
    test::await(std::move(waiter));
    ASSERT_TRUE(seen.has_value());
    ASSERT_FALSE(seen->ok());
    EXPECT_EQ(seen->error(), QStringLiteral("cancelled"));
}
