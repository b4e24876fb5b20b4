#pragma once

// ThinkTagSplitter: splits answer text that some models wrap in inline "<think>…</think>" blocks
// into reasoning and answer deltas, across chunk boundaries: a tail that may be the start of the
// next tag is held back until the next chunk tells. takePending() hands out a tail still held at
// the end of the answer, so it is not lost.
// Thread: owned by one decoder; never shared.

#include "ai/foundation/AIStreamEvent.h"

#include <QList>
#include <QString>

namespace ai {

class ThinkTagSplitter
{
public:
    QList<AIStreamEvent> split(const QString &text);
    // The held-back tail as one delta of the current kind (nothing when none is held).
    QList<AIStreamEvent> takePending();

    bool inThink() const { return m_inThink; }
    const QString &pending() const { return m_pending; }

private:
    void emitText(QList<AIStreamEvent> &events, const QString &text) const;

    bool m_inThink = false;
    QString m_pending;
};

} // namespace ai
