#include "CancelToken.h"

#include "CancelState.h"

namespace core {

CancelState::CancelState() = default;
CancelState::~CancelState() = default;

void CancelState::cancel()
{
    CancelNotifier *notifier = nullptr;
    std::vector<std::weak_ptr<CancelState>> children;
    {
        std::lock_guard lock(m_mutex);
        if (m_cancelled.load(std::memory_order_relaxed))
            return;
        m_cancelled.store(true, std::memory_order_release);
        notifier = m_notifier.get();
        children.swap(m_children);
    }
    // Emitted outside the lock: a callback running directly may register more work on this token.
    // Connections made after the flag was set never see this signal; onCancel() calls those at once.
    if (notifier)
        Q_EMIT notifier->cancelled();
    for (const auto &weakChild : children) {
        if (auto child = weakChild.lock())
            child->cancel();
    }
}

std::shared_ptr<CancelState> CancelState::makeChild()
{
    auto child = std::make_shared<CancelState>();
    std::lock_guard lock(m_mutex);
    if (m_cancelled.load(std::memory_order_relaxed)) {
        child->m_cancelled.store(true, std::memory_order_release);
        return child;
    }
    // A long-lived parent hands out many short-lived children: forget the dead ones as we go.
    std::erase_if(m_children, [](const std::weak_ptr<CancelState> &c) { return c.expired(); });
    m_children.push_back(child);
    return child;
}

QMetaObject::Connection CancelState::onCancel(QObject *context, std::function<void()> callback)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_cancelled.load(std::memory_order_relaxed)) {
            return QObject::connect(
                notifierLocked(), &CancelNotifier::cancelled, context, std::move(callback), Qt::SingleShotConnection);
        }
    }
    callback();
    return {};
}

CancelNotifier *CancelState::notifierLocked()
{
    if (!m_notifier) {
        m_notifier = std::make_unique<CancelNotifier>();
        // No affinity: the notifier only sends, from the cancelling thread, and its owner may be
        // released on any thread.
        m_notifier->moveToThread(nullptr);
    }
    return m_notifier.get();
}

CancelToken::CancelToken() : m_state(std::make_shared<CancelState>()) { }

CancelToken::CancelToken(std::shared_ptr<CancelState> state) : m_state(std::move(state)) { }

void CancelToken::cancel() const
{
    m_state->cancel();
}

bool CancelToken::isCancelled() const
{
    return m_state->isCancelled();
}

CancelToken CancelToken::child() const
{
    return CancelToken(m_state->makeChild());
}

QMetaObject::Connection CancelToken::onCancel(QObject *context, std::function<void()> callback) const
{
    return m_state->onCancel(context, std::move(callback));
}

} // namespace core
