#include "SearchDebouncer.h"

#include "core/SearchFold.h"

#include <QTimer>

namespace screens {

SearchDebouncer::SearchDebouncer(QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(settleMilliseconds);
    // A precise timer: the wait is a promise to the learner, not a hint.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &SearchDebouncer::settle);
}

bool SearchDebouncer::isSettling() const
{
    return m_timer->isActive();
}

void SearchDebouncer::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged(m_text);
    m_timer->stop();
    if (m_text.trimmed().isEmpty()) {
        setQuery({});
        return;
    }
    m_timer->start();
}

void SearchDebouncer::clear()
{
    m_timer->stop();
    const bool textChangedNow = !m_text.isEmpty();
    m_text.clear();
    // The query first, so a listener of textChanged already sees the full list.
    setQuery({});
    if (textChangedNow)
        Q_EMIT textChanged(m_text);
}

void SearchDebouncer::settle()
{
    setQuery(core::foldedQuery(m_text));
}

void SearchDebouncer::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT queryChanged(m_query);
}

} // namespace screens
