#pragma once

// AIStreamDecoding: turns the server-sent events of one streamed answer into AIStreamEvents for one
// wire protocol. One decoder per answer, made by its adapter; mutated only by the reader of that
// answer.

#include "ai/foundation/AIError.h"
#include "ai/foundation/AIStreamEvent.h"
#include "core/Result.h"

#include <QList>
#include <QString>

#include <optional>

namespace ai {

class AIStreamDecoding
{
public:
    virtual ~AIStreamDecoding() = default;

    // Handles one dispatched event; a failure ends the stream with that error.
    virtual core::Result<QList<AIStreamEvent>, AIError> decode(
        const std::optional<QString> &eventName, const QString &data)
        = 0;
    // The stream has reached its end marker.
    virtual bool isDone() const = 0;
    // Events still owed when the byte stream ends.
    virtual QList<AIStreamEvent> finish() { return {}; }
};

} // namespace ai
