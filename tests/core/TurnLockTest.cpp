/*
 * Checks that turns go to coroutines one at a time in the order they asked, and that destroying
 * the lock still resumes a waiter. QCoro tasks start running when called, so each helper gets as
 * far as its first suspension before the test's next line, and awaiting the tasks lets them
 * finish.
 */
#include "core/TurnLock.h"

#include "core/Wakeup.h"
#include "support/Await.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace core;

namespace {

// Takes the turn, notes it, waits a loop round while holding it, then releases.
QCoro::Task<> holdTurn(TurnLock &lock, int id, std::vector<int> &order)
{
    co_await lock.take();
    order.push_back(id);
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    order.push_back(-id);
    lock.release();
}

// The owner of a lock, as a store is: the waiter checks it after the co_await.
class Owner : public QObject
{
public:
    // Members are destroyed before the QObject base clears its QPointers, so a waiter resumed
    // inside this member's destructor would still find self set.
    TurnLock turns;
};

// Holds the turn until woken; releases only while the owner lives.
QCoro::Task<> holdUntilWoken(Owner *owner, Wakeup &wakeup)
{
    const QPointer<Owner> self(owner);
    co_await owner->turns.take();
    co_await wakeup.wait();
    if (self)
        self->turns.release();
}

QCoro::Task<> waitForTurn(Owner *owner, bool &resumed, bool &ownerLived)
{
    const QPointer<Owner> self(owner);
    co_await owner->turns.take();
    resumed = true;
    ownerLived = !self.isNull();
    if (self)
        self->turns.release();
}

} // namespace

TEST(TurnLock, TurnsDoNotOverlapAndComeInCallOrder)
{
    TurnLock lock;
    std::vector<int> order;
    QCoro::Task<> first = holdTurn(lock, 1, order);
    EXPECT_TRUE(lock.isHeld());
    QCoro::Task<> second = holdTurn(lock, 2, order);
    QCoro::Task<> third = holdTurn(lock, 3, order);
    EXPECT_EQ(order, std::vector<int> {1}) << "the first takes a free turn at once, the others wait";

    test::await(std::move(first));
    test::await(std::move(second));
    test::await(std::move(third));
    // A negative id marks the end of a turn, so each id directly followed by its negative proves
    // that no turns overlapped.
    EXPECT_EQ(order, (std::vector<int> {1, -1, 2, -2, 3, -3}));
    EXPECT_FALSE(lock.isHeld());
}

TEST(TurnLock, DestroyingTheLockResumesItsWaiters)
{
    auto owner = std::make_unique<Owner>();
    Wakeup wakeup;
    QCoro::Task<> holder = holdUntilWoken(owner.get(), wakeup);
    EXPECT_TRUE(owner->turns.isHeld());
    bool resumed = false;
    // Starts as true so that the false expected below can come only from the resumed coroutine.
    bool sawOwner = true;
    QCoro::Task<> waiter = waitForTurn(owner.get(), resumed, sawOwner);
    EXPECT_FALSE(resumed);

    owner.reset();
    EXPECT_FALSE(resumed) << "the waiter resumes from the event loop, not inside the destructor";
    test::await(std::move(waiter));
    EXPECT_TRUE(resumed);
    EXPECT_FALSE(sawOwner) << "a waiter resumed by the destruction finds its owner gone";

    // The holder is still suspended here; once woken it finds self null and skips the release,
    // since the lock is gone.
    wakeup.wake();
    test::await(std::move(holder));
}
