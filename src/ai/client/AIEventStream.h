#pragma once

// AIEventStream: the events of one answer, handed from the AI client's run to its reader in order
// through an unbounded core::StreamQueue (nothing is dropped; events wait until read). The run
// ends the stream exactly once, with a finish or with one AIError. The reader's side is this object;
// destroying it, or calling cancel(), cancels the run, which ends at its next cancellation point
// (the check before an attempt, the wait before a retry, a network read) with `cancelled`.
// Thread: the thread of the AI transport (the GUI thread) for both sides. Ownership: the reader
// owns the AIEventStream; the run holds the buffer until it ends.

#include "ai/foundation/AIError.h"
#include "ai/foundation/AIStreamEvent.h"
#include "core/CancelToken.h"
#include "core/Result.h"
#include "core/StreamQueue.h"

#include <QCoroTask>
#include <QList>

#include <memory>
#include <optional>
#include <utility>

namespace ai {

// The events of one run on their way to its reader, with the token that cancels the run. Internal
// to the AI client and its tests.
class AIEventBuffer : public core::StreamQueue<AIStreamEvent, AIError>
{
public:
    explicit AIEventBuffer(core::CancelToken cancel = {}) : m_cancel(std::move(cancel)) { }

    const core::CancelToken &cancelToken() const { return m_cancel; }

private:
    core::CancelToken m_cancel;
};

class AIEventStream
{
public:
    // All events and the way the stream ended (none for a finish).
    struct Collected
    {
        QList<AIStreamEvent> events;
        std::optional<AIError> error;
    };

    explicit AIEventStream(std::shared_ptr<AIEventBuffer> buffer);
    ~AIEventStream();
    AIEventStream(AIEventStream &&) noexcept = default;
    AIEventStream &operator=(AIEventStream &&) noexcept;
    AIEventStream(const AIEventStream &) = delete;
    AIEventStream &operator=(const AIEventStream &) = delete;

    // The next event in order; std::nullopt once the stream has finished; the error it ended with.
    // One read at a time.
    QCoro::Task<core::Result<std::optional<AIStreamEvent>, AIError>> next();
    // Reads to the end.
    QCoro::Task<Collected> collect();
    void cancel() const;
    // Cancels the run like cancel(); what a store keeps as the answer's stream task.
    core::CancelToken cancelToken() const { return m_buffer->cancelToken(); }

private:
    std::shared_ptr<AIEventBuffer> m_buffer;
};

} // namespace ai
