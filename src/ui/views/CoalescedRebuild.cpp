/*
 * A zero timer runs the rebuild, which must itself call done(): until then the pending flag makes
 * schedule() return at once.
 */
#include "CoalescedRebuild.h"

#include <QTimer>

namespace ui {

CoalescedRebuild::CoalescedRebuild(QObject *context, std::function<void()> rebuild)
    : m_context(context), m_rebuild(std::move(rebuild))
{ }

void CoalescedRebuild::schedule()
{
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, m_context, [this] {
        if (m_pending)
            m_rebuild();
    });
}

} // namespace ui
