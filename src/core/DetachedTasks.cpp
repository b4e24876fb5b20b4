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

int DetachedTasks::finishOnQuit(std::chrono::milliseconds limit)
{
    m_quit.cancel();
    const QDeadlineTimer deadline(limit);
    while (running() > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    const int left = running();
    if (left > 0)
        qWarning("%d detached tasks were still running when the application quit", left);
    return left;
}

} // namespace core
