#pragma once

// AITransport: the one HTTP client of every AI provider request. It keeps nothing between
// requests (no cookies, no cache, no stored credentials: a manager of its own that nobody else
// shares, and no authentication handler), refuses every redirect (the 3xx answer itself comes
// back; the error mapping names the Location host), caps whole bodies, lowercases header names
// and maps every transport failure onto AIError, telling "certainly never sent" (safe to retry)
// from "may have reached the provider". Two time-outs: the request's idle time-out (60 s unless
// the adapter set one) and 600 s for the whole transfer; both end as `timeout`, never as `cancelled`, which only the
// caller's token gives. Thread: create and use on one thread (the GUI thread); coroutines resume there. Ownership:
// the app's AIServices owns the one of a run; tests make their own. Cancels: the CancelToken passed to each call.

#include "AIHttpHead.h"
#include "AIResponseStream.h"
#include "ai/foundation/AIError.h"
#include "core/CancelToken.h"
#include "core/HttpClient.h"
#include "core/Result.h"

#include <QCoroTask>

#include <chrono>
#include <memory>

namespace ai {

class AITransport
{
public:
    static constexpr std::chrono::milliseconds defaultIdleTimeout = std::chrono::seconds(60);
    static constexpr std::chrono::milliseconds defaultTransferTimeout = std::chrono::seconds(600);

    AITransport();
    ~AITransport();
    AITransport(const AITransport &) = delete;
    AITransport &operator=(const AITransport &) = delete;

    // Tests shorten the whole-transfer limit and trust their own authority. The idle time-out is
    // the request's own (adapters set it from the connection); a request that keeps the core
    // client's default gets the transport's 60 s.
    void setTransferTimeout(std::chrono::milliseconds wholeTransfer);
    core::HttpClient &httpClient() { return *m_client; }

    // The whole body, at most maxBytes of it (one byte more: malformedResponse "Response too large").
    QCoro::Task<core::Result<AIHttpResponse, AIError>> data(
        core::HttpRequest request, qint64 maxBytes, core::CancelToken cancel = {});
    // Returns once the head has arrived; the body is then read from the stream.
    QCoro::Task<core::Result<std::shared_ptr<AIResponseStream>, AIError>> open(
        core::HttpRequest request, core::CancelToken cancel = {});

    static AIError classifyTransportError(const core::HttpError &error);

private:
    core::HttpRequest prepared(core::HttpRequest request) const;

    std::unique_ptr<core::HttpClient> m_client;
    std::chrono::milliseconds m_transferTimeout = defaultTransferTimeout;
};

} // namespace ai
