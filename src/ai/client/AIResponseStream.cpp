/*
 * Passes on the body of an open transfer chunk by chunk, with failures turned into AIErrors; the
 * shared flag tells a cancellation by the deadline timer from one by the caller.
 */
#include "AIResponseStream.h"

#include "AITransport.h"

namespace ai {

AIResponseStream::AIResponseStream(
    std::shared_ptr<core::HttpStream> stream, std::unique_ptr<QTimer> deadline, std::shared_ptr<bool> deadlineFired)
    : m_stream(std::move(stream)), m_deadline(std::move(deadline)), m_deadlineFired(std::move(deadlineFired)),
      m_head(AIHttpHead::from(m_stream->response()))
{ }

AIResponseStream::~AIResponseStream() = default;

QCoro::Task<core::Result<std::optional<QByteArray>, AIError>> AIResponseStream::next()
{
    // These copies live in the coroutine frame, so the transfer and the flag outlast this object
    // if it is destroyed during the wait.
    const std::shared_ptr<core::HttpStream> stream = m_stream;
    const std::shared_ptr<bool> deadlineFired = m_deadlineFired;
    auto chunk = co_await stream->next();
    if (chunk)
        co_return std::move(chunk).value();
    if (*deadlineFired && chunk.error().kind == core::HttpError::Kind::Cancelled)
        co_return core::fail(AIError::timeout());
    co_return core::fail(AITransport::classifyTransportError(chunk.error()));
}

void AIResponseStream::abort()
{
    m_stream->abort();
}

} // namespace ai
