#pragma once

// The shared state behind CancelToken copies. Internal to core.
//
// Thread: every member may be used from any thread. The notifier is a sender-only QObject with no
// thread affinity, so it may be destroyed from whichever thread releases the last token.

#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace core {

class CancelNotifier : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void cancelled();
};

class CancelState
{
public:
    CancelState();
    ~CancelState();
    CancelState(const CancelState &) = delete;
    CancelState &operator=(const CancelState &) = delete;

    bool isCancelled() const { return m_cancelled.load(std::memory_order_acquire); }
    void cancel();
    std::shared_ptr<CancelState> makeChild();
    QMetaObject::Connection onCancel(QObject *context, std::function<void()> callback);

private:
    CancelNotifier *notifierLocked();

    mutable std::mutex m_mutex;
    std::atomic<bool> m_cancelled = false;
    std::unique_ptr<CancelNotifier> m_notifier; // made on the first onCancel()
    std::vector<std::weak_ptr<CancelState>> m_children;
};

} // namespace core
