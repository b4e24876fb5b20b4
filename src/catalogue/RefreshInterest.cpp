/*
 * Counts the callers that wait for one running fetch and cancels the fetch's token when the count
 * falls to zero; the round number makes cancellations from an earlier round harmless.
 */
#include "RefreshInterest.h"

namespace catalogue {

core::CancelToken RefreshInterest::begin(const core::CancelToken &lifetime, const core::CancelToken &first)
{
    end();
    ++m_round;
    m_running = true;
    m_callers = 0;
    m_fetch = lifetime.child();
    const core::CancelToken fetch = m_fetch;
    join(first);
    return fetch;
}

void RefreshInterest::join(const core::CancelToken &caller)
{
    if (!m_running)
        return;
    // Counted before registering, because leave can run inside onCancel: 1 then drops to 0 and
    // cancels the fetch.
    ++m_callers;
    const quint64 round = m_round;
    // Runs at once when the caller has cancelled already.
    m_links.append(caller.onCancel(m_context, [this, round] { leave(round); }));
}

void RefreshInterest::end()
{
    for (const QMetaObject::Connection &link : std::as_const(m_links))
        QObject::disconnect(link);
    m_links.clear();
    m_running = false;
    m_callers = 0;
}

void RefreshInterest::leave(quint64 round)
{
    if (!m_running || round != m_round)
        return;
    if (--m_callers == 0)
        m_fetch.cancel();
}

} // namespace catalogue
