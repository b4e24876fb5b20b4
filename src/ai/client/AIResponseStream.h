#pragma once

// AIResponseStream: the body of a provider's answer as it arrives, with the whole-transfer
// deadline of AITransport. Failures are AIErrors already (classifyTransportError); running past
// the deadline gives `timeout`, the caller's token `cancelled`.
// Thread: the thread of the transport. Ownership: owns the transfer; destroying the stream
// aborts it.

#include "AIHttpHead.h"
#include "ai/foundation/AIError.h"
#include "core/CancelToken.h"
#include "core/HttpClient.h"
#include "core/Result.h"

#include <QCoroTask>
#include <QTimer>

#include <memory>
#include <optional>

namespace ai {

class AIResponseStream
{
public:
    // `deadlineFired` is set by the transfer's deadline timer (owned here from now on).
    AIResponseStream(std::shared_ptr<core::HttpStream> stream, std::unique_ptr<QTimer> deadline,
        std::shared_ptr<bool> deadlineFired);
    ~AIResponseStream();
    AIResponseStream(const AIResponseStream &) = delete;
    AIResponseStream &operator=(const AIResponseStream &) = delete;

    const AIHttpHead &head() const { return m_head; }
    // The next bytes; std::nullopt at the clean end of the body.
    QCoro::Task<core::Result<std::optional<QByteArray>, AIError>> next();
    void abort();

private:
    std::shared_ptr<core::HttpStream> m_stream;
    std::unique_ptr<QTimer> m_deadline;
    std::shared_ptr<bool> m_deadlineFired;
    AIHttpHead m_head;
};

} // namespace ai
