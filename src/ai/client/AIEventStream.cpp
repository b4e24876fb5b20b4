#include "AIEventStream.h"

#include <QTimer>

namespace ai {

void AIEventBuffer::yield(AIStreamEvent event)
{
    if (m_end)
        return;
    m_events.push_back(std::move(event));
    wake();
}

void AIEventBuffer::finish()
{
    if (m_end)
        return;
    m_end.emplace(std::nullopt);
    wake();
}

void AIEventBuffer::fail(AIError error)
{
    if (m_end)
        return;
    m_end.emplace(std::move(error));
    wake();
}

void AIEventBuffer::wake()
{
    // The reader resumes from the event loop, never inside the producer's call.
    if (!m_waiter || m_wakePending)
        return;
    m_wakePending = true;
    QTimer::singleShot(0, [this] {
        m_wakePending = false;
        const std::coroutine_handle<> waiter = std::exchange(m_waiter, {});
        if (waiter)
            waiter.resume();
    });
}

QCoro::Task<core::Result<std::optional<AIStreamEvent>, AIError>> AIEventBuffer::next(
    std::shared_ptr<AIEventBuffer> self)
{
    // `self` keeps the buffer (and so the pending wake-up's target) alive while the reader waits.
    while (self->m_events.empty() && !self->m_end)
        co_await Waiter {self.get()};
    if (!self->m_events.empty()) {
        AIStreamEvent event = std::move(self->m_events.front());
        self->m_events.pop_front();
        co_return std::optional<AIStreamEvent>(std::move(event));
    }
    if (*self->m_end)
        co_return core::fail(AIError(**self->m_end));
    co_return std::optional<AIStreamEvent>();
}

AIEventStream::AIEventStream(std::shared_ptr<AIEventBuffer> buffer) : m_buffer(std::move(buffer)) { }

AIEventStream::~AIEventStream()
{
    cancel();
}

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
    return m_buffer->next(m_buffer);
}

QCoro::Task<AIEventStream::Collected> AIEventStream::collect()
{
    const std::shared_ptr<AIEventBuffer> buffer = m_buffer;
    Collected collected;
    for (;;) {
        auto event = co_await buffer->next(buffer);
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
    if (m_buffer)
        m_buffer->cancelToken().cancel();
}

} // namespace ai
