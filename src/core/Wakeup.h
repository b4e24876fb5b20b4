#pragma once

// Wakeup: a signal to wait for in a coroutine (co_await qCoro(&wakeup, &Wakeup::woken)), which
// resumes the waiter from the event loop rather than inside the caller of wake(). Internal to core.
//
// Thread: the thread it lives in; wake() from another thread is delivered queued.

#include <QObject>

namespace core {

class Wakeup : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void wake() { emit woken(); }

signals:
    void woken();
};

} // namespace core
