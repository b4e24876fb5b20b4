#include "HttpClient.h"
#include "Wakeup.h"

#include <QTimer>

namespace core {

QCoro::Task<bool> sleepFor(std::chrono::milliseconds duration, CancelToken cancel)
{
    if (cancel.isCancelled())
        co_return false;
    Wakeup wakeup;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &wakeup, &Wakeup::wake);
    timer.start(std::max(duration, std::chrono::milliseconds(0)));

    bool cancelled = false;
    // Called at once when the token was cancelled since the check above; queued onto this thread
    // when it is cancelled from another one.
    const QMetaObject::Connection connection = cancel.onCancel(&wakeup, [&cancelled, &wakeup] {
        cancelled = true;
        wakeup.wake();
    });
    if (!cancelled)
        co_await wakeup.wait();
    QObject::disconnect(connection);
    co_return !cancelled;
}

} // namespace core
