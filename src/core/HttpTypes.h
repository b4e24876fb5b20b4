#pragma once

// Requests, responses and errors of HttpClient. Plain values.

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>

namespace core {

using HttpHeader = QPair<QByteArray, QByteArray>;

enum class Redirects {
    Follow, // same-origin-safe following by Qt (no credentials of ours ride on such requests)
    Manual, // a 3xx comes back as the response; the caller decides hop by hop
};

enum class Sending {
    Resendable, // Qt may send the request again when the connection closed before any answer
    AtMostOnce, // leaves the machine at most once (token grants, refreshes, revocations): a
                // connection that closes before the answer is a transport error
};

enum class PlainHttp {
    Refused, // only https is sent (everything but a local AI server the learner marked)
    Allowed,
};

struct HttpRequest
{
    QUrl url;
    QByteArray method = QByteArrayLiteral("GET");
    QList<HttpHeader> headers;
    QByteArray body;
    // Inactivity time-out: the transfer fails when no byte moves for this long (like the platform
    // session's per-request time-out, which also restarts with every byte). Starting to connect,
    // finishing the TLS handshake and having written the request restart it too. Zero or less: none.
    std::chrono::milliseconds timeout = std::chrono::seconds(20);
    // Overall deadline ("request deadline"): the whole exchange, from sending to the last byte of
    // the body, ends within it however steadily a server trickles bytes; then it fails as TimedOut.
    // Zero or less: none. A long download sets its own.
    std::chrono::milliseconds deadline = std::chrono::minutes(2);
    // Low-speed rule, as download tools have it: once the answer's head has arrived, the transfer
    // fails as TimedOut when fewer than lowSpeedBytesPerSecond x lowSpeedTime bytes of its body
    // arrive within one lowSpeedTime, so a server trickling a byte now and then cannot hold a
    // transfer without deadline open for ever. Zero or less: none.
    qint64 lowSpeedBytesPerSecond = 0;
    std::chrono::milliseconds lowSpeedTime = std::chrono::seconds(60);
    Sending sending = Sending::Resendable;
    Redirects redirects = Redirects::Manual;
    PlainHttp plainHttp = PlainHttp::Refused;
    // Largest body accepted; -1 means no limit. Exceeding it ends the transfer with TooLarge.
    qint64 maxBodyBytes = -1;
    // For a streamed body (HttpClient::open): at most this many bytes wait unread between the
    // network and the reader; beyond that Qt stops reading the socket until the reader catches up,
    // so a large download through a slow disk keeps memory flat. Zero or less: no bound.
    qint64 readBufferBytes = 0;
};

struct HttpError
{
    enum class Kind {
        Cancelled, // the caller's CancelToken was cancelled
        TimedOut, // no byte moved for the request's time-out, or the deadline passed (retryable)
        Transport, // DNS, TCP, TLS, connection reset, truncated or undecodable body
        TooLarge, // the body (decoded) exceeded maxBodyBytes
        InsecureScheme, // the URL is not https (and plain http was not allowed), or not a URL at all
    };

    Kind kind = Kind::Transport;
    QNetworkReply::NetworkError code = QNetworkReply::UnknownNetworkError;
    QString message; // Qt's description; never contains request headers

    bool isCancellation() const { return kind == Kind::Cancelled; }
    bool operator==(const HttpError &) const = default;
};

struct HttpResponse
{
    int status = 0;
    QList<HttpHeader> headers; // raw, in reply order
    QByteArray body; // empty for a streamed response
    QUrl url; // the address that answered (after redirects when followed)

    // First value of the header, compared without regard to case; empty when absent.
    QByteArray header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
    bool isSuccess() const { return status >= 200 && status <= 299; }
};

} // namespace core
