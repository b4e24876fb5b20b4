#pragma once

// AIEventStream: the events of one answer, handed from the AI client's run to its reader in order
// through an unbounded buffer (nothing is dropped; events wait until read). The run ends the
// stream exactly once, with a finish or with one AIError. The reader's side is this object;
// destroying it, or calling cancel(), cancels the run, which ends at its next cancellation point
// (the check before an attempt, the wait before a retry, a network read) with `cancelled`.
// Thread: the thread of the AI transport (the GUI thread) for both sides. Ownership: the reader
// owns the AIEventStream; the run holds the buffer until it ends.

#include "ai/foundation/AIError.h"
#include "ai/foundation/AIStreamEvent.h"
#include "core/CancelToken.h"
#include "core/Result.h"

#include <QCoroTask>
#include <QList>

#include <coroutine>
#include <deque>
#include <memory>
#include <optional>

namespace ai {

// The shared buffer between a run and its reader. Internal to the AI client and its tests.
class AIEventBuffer
{
public:
    // Producer side. Calls after the end are ignored.
    void yield(AIStreamEvent event);
    void finish();
    void fail(AIError error);

    bool hasEnded() const { return m_end.has_value(); }
    const core::CancelToken &cancelToken() const { return m_cancel; }

    // Reader side: the next event; std::nullopt after the finish.
    QCoro::Task<core::Result<std::optional<AIStreamEvent>, AIError>> next(std::shared_ptr<AIEventBuffer> self);

private:
    struct Waiter
    {
        AIEventBuffer *buffer;
        bool await_ready() const noexcept { return !buffer->m_events.empty() || buffer->m_end.has_value(); }
        void await_suspend(std::coroutine_handle<> waiter) { buffer->m_waiter = waiter; }
        void await_resume() const noexcept { }
    };
    void wake();

    core::CancelToken m_cancel;
    std::deque<AIStreamEvent> m_events;
    std::optional<std::optional<AIError>> m_end; // set once: none for a finish, else the error
    std::coroutine_handle<> m_waiter;
    bool m_wakePending = false;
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
