#include "HttpClient.h"
#include "HttpStreamPrivate.h"

namespace core {

HttpStream::HttpStream(std::unique_ptr<Private> d) : d(std::move(d)) { }

HttpStream::~HttpStream()
{
    // A reader still waiting in next() holds the transfer and wakes up with Cancelled.
    abort();
}

const HttpResponse &HttpStream::response() const
{
    return d->transfer->head();
}

QCoro::Task<Result<std::optional<QByteArray>, HttpError>> HttpStream::next()
{
    // The stream may be destroyed while we wait; the transfer is kept alive by this frame.
    const std::shared_ptr<HttpTransfer> transfer = d->transfer;
    // A cancelled or oversized transfer has no body left to hand out, so its error comes first;
    // after a transport failure the bytes that did arrive are handed out before the error.
    for (;;) {
        transfer->pullBody();
        if (transfer->hasBufferedBody())
            co_return std::optional<QByteArray>(transfer->takeBufferedBody());
        if (transfer->isFinished()) {
            if (transfer->error())
                co_return fail(*transfer->error());
            co_return std::optional<QByteArray>();
        }
        co_await transfer->waitForProgress();
    }
}

void HttpStream::abort()
{
    d->transfer->abort(HttpTransfer::AbortReason::Cancelled);
}

} // namespace core
