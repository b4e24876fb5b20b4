/*
 * Checks when and where a coroutine goes on after awaiting a QFuture or a function run on another
 * thread. The helper coroutines log their steps into a vector owned by the test, and the order of
 * the entries shows that resumption waits for the event loop, which runs inside test::await().
 */
#include "core/OffThread.h"

#include "support/Await.h"

#include <QCoreApplication>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

namespace {

int twice(int value)
{
    return value * 2;
}

// The task starts at once and runs to its co_await inside the call. It keeps a reference to steps,
// so the vector must outlive it.
QCoro::Task<> recordAwait(QFuture<int> future, std::vector<QString> &steps)
{
    steps.push_back(QStringLiteral("before"));
    const int value = co_await core::awaitFuture(std::move(future));
    steps.push_back(QStringLiteral("resumed %1").arg(value));
}

QCoro::Task<> recordOffThread(std::vector<QString> &steps, Qt::HANDLE &resumedOn)
{
    const int value = co_await core::offThread(&twice, 21);
    resumedOn = QThread::currentThreadId();
    steps.push_back(QStringLiteral("resumed %1").arg(value));
}

} // namespace

TEST(OffThread, AFinishedFutureStillResumesFromTheEventLoop)
{
    std::vector<QString> steps;
    QCoro::Task<> task = recordAwait(QtFuture::makeReadyFuture(7), steps);
    // The caller's next step comes before the resumption, however early the future finished.
    steps.push_back(QStringLiteral("caller"));
    test::await(std::move(task));
    EXPECT_EQ(steps,
        (std::vector<QString> {QStringLiteral("before"), QStringLiteral("caller"), QStringLiteral("resumed 7")}));
}

TEST(OffThread, WorkThatEndsBeforeTheAwaitIsResumedOnTheAwaitingThreadLater)
{
    std::vector<QString> steps;
    Qt::HANDLE resumedOn = nullptr;
    QCoro::Task<> task = recordOffThread(steps, resumedOn);
    // Blocks without running the event loop, so the finished work cannot resume the coroutine here
    // and "caller" is logged first.
    QThreadPool::globalInstance()->waitForDone(); // the work is done before anything resumes
    steps.push_back(QStringLiteral("caller"));
    test::await(std::move(task));
    EXPECT_EQ(steps, (std::vector<QString> {QStringLiteral("caller"), QStringLiteral("resumed 42")}));
    EXPECT_EQ(resumedOn, QThread::currentThreadId());
}

TEST(OffThread, AVoidFutureIsAwaitedToo)
{
    bool ran = false;
    // The worker writes to ran through a reference, so the test must await the task before ran
    // goes out of scope.
    QCoro::Task<> task = core::awaitFuture(QtConcurrent::run([&ran] { ran = true; }));
    test::await(std::move(task));
    EXPECT_TRUE(ran);
}
