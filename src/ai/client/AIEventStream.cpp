/*
 * The reader's end of a run: it takes events from the shared buffer and cancels the run through
 * the buffer's token when it is dropped or reassigned.
 */
#include "AIEventStream.h"

namespace ai {

AIEventStream::AIEventStream(std::shared_ptr<AIEventBuffer> buffer) : m_buffer(std::move(buffer)) { }

AIEventStream::~AIEventStream()
{
    cancel();
}

// The old run is cancelled before its buffer is let go, since afterwards this stream could no
// longer reach its token.
AIEventStream &AIEventStream::operator=(AIEventStream &&other) noexcept
{
    if (this != &other) {
        cancel();
        m_buffer = std::move(other.m_buffer);
    }
    return *this;
}

QCoro::Task<core::Result<std::optional<AIStreamEvent>, AIError>> AIEventStream::next()
{
    return m_buffer->next();
}

QCoro::Task<AIEventStream::Collected> AIEventStream::collect()
{
    // A separate owner keeps the buffer alive if the stream is moved from or destroyed during a
    // wait.
    const std::shared_ptr<AIEventBuffer> buffer = m_buffer;
    Collected collected;
    for (;;) {
        auto event = co_await buffer->next();
        // An error ends the collecting but keeps the events received before it.
        if (!event) {
            collected.error = event.error();
            break;
        }
        if (!*event)
            break;
        collected.events.append(std::move(**event));
    }
    co_return Collected(collected);
}

void AIEventStream::cancel() const
{
    // The buffer is null after a move, so destroying a moved-from stream cancels nothing.
    if (m_buffer)
        m_buffer->cancelToken().cancel();
}

} // namespace ai
