#pragma once

// RefreshInterest: the callers one running fetch of a store works for. The first caller starts a
// round; a caller that arrives while it runs joins it instead of starting another. The fetch's
// token is cancelled only when every caller of the round has cancelled its own token (or the
// owner's lifetime ends), so a screen that goes away does not end a load another screen waits for.
//
// Thread: the owner's (GUI) thread. Ownership: a member of the store given as context; the
// registrations on the callers' tokens end with the round or with the store.

#include "core/CancelToken.h"

#include <QList>
#include <QMetaObject>
#include <QObject>

namespace catalogue {

class RefreshInterest
{
public:
    explicit RefreshInterest(QObject *context) : m_context(context) { }
    RefreshInterest(const RefreshInterest &) = delete;
    RefreshInterest &operator=(const RefreshInterest &) = delete;
    ~RefreshInterest() { end(); }

    // A new round for `first`; the returned token ends with `lifetime` or when every caller left.
    core::CancelToken begin(const core::CancelToken &lifetime, const core::CancelToken &first);
    // One more caller of the running round (nothing when no round runs).
    void join(const core::CancelToken &caller);
    // The round is over: later cancellations of its callers change nothing.
    void end();

private:
    void leave(quint64 round);

    QObject *m_context;
    core::CancelToken m_fetch;
    QList<QMetaObject::Connection> m_links;
    quint64 m_round = 0;
    int m_callers = 0;
    bool m_running = false;
};

} // namespace catalogue
