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
    while (m_running > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    if (m_running > 0)
        qWarning("%d detached tasks were still running when the application quit", m_running);
    return m_running;
}

} // namespace core
