/*
 * Holds the process-wide quit token and, at quit, cancels it before pumping events so that
 * suspended tasks can resume and end.
 */
#include "DetachedTasks.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

namespace core {

DetachedTasks &DetachedTasks::instance()
{
    static DetachedTasks tasks;
    return tasks;
}

CancelToken DetachedTasks::quitToken() const
{
    const QMutexLocker locker(&m_quitLock);
    return m_quit;
}

void DetachedTasks::startOver()
{
    const QMutexLocker locker(&m_quitLock);
    m_quit = CancelToken();
}

int DetachedTasks::finishOnQuit(std::chrono::milliseconds limit)
{
    // quitToken() returns a copy and releases m_quitLock, so a callback run by cancel() can call
    // quitToken() without deadlocking.
    quitToken().cancel();
    const QDeadlineTimer deadline(limit);
    while (running() > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    const int left = running();
    if (left > 0)
        qWarning("%d detached tasks were still running when the application quit", left);
    return left;
}

} // namespace core
