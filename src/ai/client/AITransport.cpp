/*
 * Sends provider requests through one HTTP client, each under its own whole-transfer deadline.
 * Both data and open complete the request with prepared, start a timer on a child token and pass
 * that token to the client. A failure then goes through transportResultError, which separates the
 * deadline from other causes. data drops its timer on return, while open hands timer and flag to
 * the AIResponseStream, so the limit also covers reading the body.
 */
#include "AITransport.h"

#include <QNetworkReply>

namespace ai {

namespace {

// Runs the whole-transfer deadline on a child of the caller's token, noting that it fired so the
// end of the transfer reads as a time-out and not as the caller's cancellation.
struct TransportDeadline
{
    core::CancelToken token;
    std::unique_ptr<QTimer> timer;
    std::shared_ptr<bool> fired;
};

TransportDeadline startTransportDeadline(const core::CancelToken &cancel, std::chrono::milliseconds limit)
{
    TransportDeadline deadline {cancel.child(), std::make_unique<QTimer>(), std::make_shared<bool>(false)};
    deadline.timer->setSingleShot(true);
    // The lambda holds its own copies of token and flag, so it still works after the struct has
    // been moved from or destroyed.
    QObject::connect(deadline.timer.get(), &QTimer::timeout, [token = deadline.token, fired = deadline.fired] {
        *fired = true;
        // The flag is set before this call because cancelling can end the transfer at once, and
        // whoever waits for it then reads the flag.
        token.cancel();
    });
    deadline.timer->start(limit);
    return deadline;
}

// Both conditions count: a transfer that broke for another reason keeps that reason even if the
// deadline has fired, and a cancellation without the flag came from the caller.
AIError transportResultError(const core::HttpError &error, bool deadlineFired)
{
    if (deadlineFired && error.kind == core::HttpError::Kind::Cancelled)
        return AIError::timeout();
    return AITransport::classifyTransportError(error);
}

} // namespace

AITransport::AITransport() : m_client(std::make_unique<core::HttpClient>()) { }

AITransport::~AITransport() = default;

void AITransport::setTransferTimeout(std::chrono::milliseconds wholeTransfer)
{
    m_transferTimeout = wholeTransfer;
}

core::HttpRequest AITransport::prepared(core::HttpRequest request) const
{
    // A request that sets exactly the core client's default cannot be told from one that set
    // nothing, so it gets the transport's idle time-out too.
    if (request.timeout == core::HttpRequest().timeout)
        request.timeout = defaultIdleTimeout;
    request.redirects = core::Redirects::Manual;
    return request;
}

QCoro::Task<core::Result<AIHttpResponse, AIError>> AITransport::data(
    core::HttpRequest request, qint64 maxBytes, core::CancelToken cancel)
{
    request = prepared(std::move(request));
    request.maxBodyBytes = maxBytes;
    // Kept in the coroutine frame so the timer runs during the wait and is destroyed with the
    // call.
    const TransportDeadline deadline = startTransportDeadline(cancel, m_transferTimeout);
    auto response = co_await m_client->send(std::move(request), deadline.token);
    if (!response)
        co_return core::fail(transportResultError(response.error(), *deadline.fired));
    AIHttpResponse result;
    // The head is copied first, because the next line moves the body out of the response.
    result.head = AIHttpHead::from(response.value());
    result.body = std::move(response).value().body;
    co_return result;
}

QCoro::Task<core::Result<std::shared_ptr<AIResponseStream>, AIError>> AITransport::open(
    core::HttpRequest request, core::CancelToken cancel)
{
    request = prepared(std::move(request));
    TransportDeadline deadline = startTransportDeadline(cancel, m_transferTimeout);
    auto stream = co_await m_client->open(std::move(request), deadline.token);
    if (!stream)
        co_return core::fail(transportResultError(stream.error(), *deadline.fired));
    // The timer is not restarted: with a limit of 600 s, a head that took 20 s leaves 580 s for
    // the body.
    co_return std::make_shared<AIResponseStream>(
        std::move(stream).value(), std::move(deadline.timer), std::move(deadline.fired));
}

AIError AITransport::classifyTransportError(const core::HttpError &error)
{
    using Kind = core::HttpError::Kind;
    // The core client's own kinds decide first; only Transport goes on to the network code below.
    // The flag given to AIError::network is true just where the request surely never left.
    switch (error.kind) {
    case Kind::Cancelled:
        return AIError::cancelled();
    case Kind::TimedOut:
        return AIError::timeout();
    case Kind::TooLarge:
        return AIError::malformedResponse(QStringLiteral("Response too large"));
    case Kind::InsecureScheme:
        return AIError::network(error.message, true);
    case Kind::Transport:
        break;
    }
    switch (error.code) {
    case QNetworkReply::OperationCanceledError:
        return AIError::cancelled();
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        return AIError::offline();
    // Failures before the request could leave: no connection, no TLS session, no usable address.
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::ProtocolUnknownError:
        return AIError::network(error.message, true);
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return AIError::timeout();
    default:
        break;
    }
    // Other codes, such as a connection closed by the remote host, can occur after the provider
    // has received the request, so it is not marked as unsent.
    return AIError::network(error.message, false);
}

} // namespace ai
