/*
 * Starts coroutines that no caller awaits and checks whether their results reach a callback. The
 * count of running tasks belongs to one process-wide instance, so the first two tests wait for it
 * to return to zero before they end; a leftover task would spoil the exact counts expected later.
 */
#include "core/DetachedTasks.h"

#include "core/HttpClient.h"

#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// A sleep cut short by the token gives -1, so a callback can tell a cancelled run from a finished
// one.
QCoro::Task<int> valueAfter(std::chrono::milliseconds wait, int value, core::CancelToken cancel)
{
    const bool slept = co_await core::sleepFor(wait, cancel);
    co_return slept ? value : -1;
}

// Polls for about two seconds at most. qWait keeps the event loop turning, without which the
// sleeping tasks could not resume.
bool waitUntilNoneRuns()
{
    for (int i = 0; i < 200 && core::DetachedTasks::instance().running() > 0; ++i)
        QTest::qWait(10);
    return core::DetachedTasks::instance().running() == 0;
}

} // namespace

TEST(DetachedTasks, DeliversTheResultWhileTheGuardLives)
{
    QObject guard;
    int delivered = 0;
    core::startDetached(&guard, valueAfter(5ms, 7, {}), [&](QObject *g, int value) {
        EXPECT_EQ(g, &guard);
        delivered = value;
    });
    EXPECT_EQ(core::DetachedTasks::instance().running(), 1);
    EXPECT_TRUE(waitUntilNoneRuns());
    EXPECT_EQ(delivered, 7);
}

TEST(DetachedTasks, DropsTheResultWhenTheGuardHasGone)
{
    auto guard = std::make_unique<QObject>();
    bool delivered = false;
    core::startDetached(guard.get(), valueAfter(5ms, 7, {}), [&](QObject *, int) { delivered = true; });
    // The guard dies before the event loop runs again, so the task cannot have delivered yet.
    guard.reset();
    EXPECT_TRUE(waitUntilNoneRuns()); // the frame still ends
    EXPECT_FALSE(delivered);
}

// Last: quitting cancels the shared quit token for the rest of the process.
TEST(DetachedTasks, QuittingCancelsAndDrainsTheRunningTasks)
{
    QObject guard;
    int delivered = 0;
    // One task holds a child of the quit token and the other the token itself; both must wake from
    // their hour's sleep within the five seconds.
    core::startDetached(&guard, valueAfter(1h, 7, core::DetachedTasks::instance().quitToken().child()),
        [&](QObject *, int value) { delivered = value; });
    core::startDetached(valueAfter(1h, 8, core::DetachedTasks::instance().quitToken()));
    EXPECT_EQ(core::DetachedTasks::instance().running(), 2);
    EXPECT_EQ(core::DetachedTasks::instance().finishOnQuit(5s), 0);
    EXPECT_EQ(delivered, -1); // ended through the cancellation, result still delivered to a live guard
}
