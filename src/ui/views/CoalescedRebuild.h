#pragma once

// CoalescedRebuild: turns a burst of store changes into one rebuild on the next event-loop turn.
// schedule() queues at most one call; a rebuild done directly in between calls done() and the
// queued call is dropped. The queued call is bound to `context` and never outlives it.
// Thread: GUI thread. Ownership: a member of the view that owns `context` (usually the view).

#include <QObject>

#include <functional>

namespace ui {

class CoalescedRebuild
{
public:
    CoalescedRebuild(QObject *context, std::function<void()> rebuild);

    void schedule();
    // Called by the rebuild itself, so a direct rebuild settles a queued one.
    void done() { m_pending = false; }

private:
    QObject *m_context;
    std::function<void()> m_rebuild;
    bool m_pending = false;
};

} // namespace ui
