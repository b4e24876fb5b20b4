#include "ThinkTagSplitter.h"

namespace ai {

void ThinkTagSplitter::emitText(QList<AIStreamEvent> &events, const QString &text) const
{
    if (text.isEmpty())
        return;
    if (m_inThink)
        events.append(AIStreamEvent {AIStreamEvent::ReasoningDelta {text}});
    else
        events.append(AIStreamEvent {AIStreamEvent::TextDelta {text}});
}

QList<AIStreamEvent> ThinkTagSplitter::split(const QString &text)
{
    QList<AIStreamEvent> events;
    QString buffer = m_pending + text;
    m_pending.clear();
    while (!buffer.isEmpty()) {
        const QLatin1String tag = m_inThink ? QLatin1String("</think>") : QLatin1String("<think>");
        const qsizetype at = buffer.indexOf(tag);
        if (at >= 0) {
            emitText(events, buffer.left(at));
            m_inThink = !m_inThink;
            buffer = buffer.mid(at + tag.size());
            continue;
        }
        qsizetype held = 0;
        for (qsizetype length = tag.size() - 1; length >= 1; --length) {
            if (buffer.endsWith(tag.left(length))) {
                held = length;
                break;
            }
        }
        emitText(events, buffer.left(buffer.size() - held));
        m_pending = buffer.right(held);
        break;
    }
    return events;
}

QList<AIStreamEvent> ThinkTagSplitter::takePending()
{
    QList<AIStreamEvent> events;
    emitText(events, m_pending);
    m_pending.clear();
    return events;
}

} // namespace ai
