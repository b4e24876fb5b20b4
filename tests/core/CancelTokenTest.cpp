/*
 * Checks a cancellation flag that copies share and that passes from a token to its descendants,
 * never upwards. Callbacks are tied to a QObject context: they run at once when cancelled in its
 * thread, and are queued to that thread when cancelled from another. Tests with callbacks keep the
 * context alive for as long as a call is wanted.
 */
#include "core/CancelToken.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace core;

TEST(CancelToken, CopiesShareOneState)
{
    CancelToken token;
    const CancelToken copy = token;
    EXPECT_FALSE(copy.isCancelled());
    token.cancel();
    EXPECT_TRUE(copy.isCancelled());
    EXPECT_EQ(copy, token);
    // Equality means the same shared state, so two fresh tokens differ though neither is
    // cancelled.
    EXPECT_FALSE(CancelToken() == token);
}

TEST(CancelToken, ChildFollowsItsParentButNotTheOtherWayRound)
{
    CancelToken parent;
    CancelToken child = parent.child();
    CancelToken grandChild = child.child();
    CancelToken sibling = parent.child();

    // Cancelling the middle of the tree reaches the grandchild but neither the parent nor the
    // sibling.
    child.cancel();
    EXPECT_TRUE(child.isCancelled());
    EXPECT_TRUE(grandChild.isCancelled());
    EXPECT_FALSE(parent.isCancelled());
    EXPECT_FALSE(sibling.isCancelled());

    parent.cancel();
    EXPECT_TRUE(sibling.isCancelled());
    EXPECT_TRUE(parent.child().isCancelled()) << "a child of a cancelled token starts cancelled";
}

TEST(CancelToken, CallbacksRunOnceAndAtOnceWhenAlreadyCancelled)
{
    QObject context;
    CancelToken parent;
    CancelToken child = parent.child();
    int parentCalls = 0;
    int childCalls = 0;
    parent.onCancel(&context, [&] { ++parentCalls; });
    child.onCancel(&context, [&] { ++childCalls; });

    parent.cancel();
    // The second cancel finds the token already cancelled and must not call anything again.
    parent.cancel();
    EXPECT_EQ(parentCalls, 1);
    EXPECT_EQ(childCalls, 1);

    int lateCalls = 0;
    const QMetaObject::Connection late = parent.onCancel(&context, [&] { ++lateCalls; });
    EXPECT_EQ(lateCalls, 1) << "registered after the cancellation: called synchronously";
    // The call has already been made, so no connection remains and the returned handle is false.
    EXPECT_FALSE(late);
}

TEST(CancelToken, RegistrationEndsWithItsContextOrWhenDisconnected)
{
    CancelToken token;
    int calls = 0;
    auto context = std::make_unique<QObject>();
    token.onCancel(context.get(), [&] { ++calls; });
    // Destroying the context drops the registration; a call after that would use a dead object.
    context.reset();
    QObject other;
    const QMetaObject::Connection connection = token.onCancel(&other, [&] { ++calls; });
    QObject::disconnect(connection);
    token.cancel();
    EXPECT_EQ(calls, 0);
}

TEST(CancelToken, CancelFromAnotherThreadRunsTheCallbackInTheContextThread)
{
    QObject context;
    CancelToken token;
    const CancelToken child = token.child();
    Qt::HANDLE callbackThread = nullptr;
    token.onCancel(&context, [&] { callbackThread = QThread::currentThreadId(); });

    std::thread canceller([token] { token.cancel(); });
    canceller.join();
    // The flag is set as soon as cancel returns, before any event is processed; only the callback
    // waits for the event loop.
    EXPECT_TRUE(child.isCancelled());
    EXPECT_EQ(callbackThread, nullptr) << "queued to the context's thread, not run in the cancelling one";
    QCoreApplication::processEvents();
    EXPECT_EQ(callbackThread, QThread::currentThreadId());
}
