#include "HttpTransfer.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

namespace core {

namespace {

// The errors Qt derives from an HTTP status of 400 and above. A reply carrying one of them with such
// a status is a complete HTTP answer, which we hand back as a response. Any other error (a closed
// connection, TLS, a redirect refused) is a transport failure even when a status line arrived.
bool isStatusError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return true;
    default:
        return false;
    }
}

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Qt's texts sometimes quote the address, whose query may carry a code or a key: show it without
// query, fragment and user info.
QString maskedErrorText(const QNetworkReply &reply)
{
    QString text = reply.errorString();
    const QUrl url = reply.url();
    const QString safe = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
    for (const QString &form : {url.toString(), url.toString(QUrl::FullyEncoded), url.toDisplayString()}) {
        if (!form.isEmpty())
            text.replace(form, safe);
    }
    return text;
}

} // namespace

HttpError HttpTransfer::errorFor(AbortReason reason) const
{
    switch (reason) {
    case AbortReason::TimedOut:
        return {HttpError::Kind::TimedOut, QNetworkReply::TimeoutError,
            QStringLiteral("The server did not answer in time.")};
    case AbortReason::DeadlinePassed:
        return {HttpError::Kind::TimedOut, QNetworkReply::TimeoutError,
            QStringLiteral("The server did not finish its answer in time.")};
    case AbortReason::TooSlow:
        return {HttpError::Kind::TimedOut, QNetworkReply::TimeoutError,
            QStringLiteral("The server sent less than %1 bytes per second for %2 %3.")
                .arg(m_minimumBytesPerWindow * 1000 / std::max<qint64>(1, m_speedTimer.interval()))
                .arg(double(m_speedTimer.interval()) / 1000.0)
                .arg(m_speedTimer.interval() == 1000 ? QStringLiteral("second") : QStringLiteral("seconds"))};
    case AbortReason::TooLarge:
        return {HttpError::Kind::TooLarge, QNetworkReply::UnknownContentError,
            QStringLiteral("The server's answer is larger than allowed.")};
    case AbortReason::Undecodable:
        return {HttpError::Kind::Transport, QNetworkReply::ProtocolFailure,
            QStringLiteral("The server's answer could not be decompressed: %1.")
                .arg(m_decoder ? m_decoder->reason() : QString())};
    case AbortReason::ClientGone:
    case AbortReason::Cancelled:
    case AbortReason::None:
        break;
    }
    return {HttpError::Kind::Cancelled, QNetworkReply::OperationCanceledError,
        QStringLiteral("The request was cancelled.")};
}

HttpTransfer::HttpTransfer(QNetworkReply *reply, const HttpRequest &request, const CancelToken &cancel)
    : m_reply(reply), m_redirects(request.redirects), m_bodyExpected(request.method != "HEAD"),
      m_maxBodyBytes(request.maxBodyBytes), m_readBufferBytes(request.readBufferBytes)
{
    m_head.url = request.url;
    connect(reply, &QNetworkReply::metaDataChanged, this, &HttpTransfer::onMetaDataChanged);
    connect(reply, &QNetworkReply::readyRead, this, &HttpTransfer::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &HttpTransfer::onFinished);
    connect(reply, &QObject::destroyed, this, &HttpTransfer::onReplyDestroyed);
    // Qt's own transfer time-out ends as OperationCanceledError, like an abort; ours records why.
    connect(reply, &QNetworkReply::downloadProgress, this, &HttpTransfer::restartIdleTimer);
    connect(reply, &QNetworkReply::uploadProgress, this, &HttpTransfer::restartIdleTimer);
    // Setting up a connection moves bytes too: each step gives the next its own full time-out, so
    // a request waiting for a connection or a handshake on a busy machine does not spend the time
    // meant for the server's answer (which starts once the request has been written).
    connect(reply, &QNetworkReply::socketStartedConnecting, this, &HttpTransfer::restartIdleTimer);
    connect(reply, &QNetworkReply::encrypted, this, &HttpTransfer::restartIdleTimer);
    connect(reply, &QNetworkReply::requestSent, this, &HttpTransfer::restartIdleTimer);

    if (request.timeout.count() > 0) {
        m_idleTimer.setSingleShot(true);
        m_idleTimer.setInterval(request.timeout);
        connect(&m_idleTimer, &QTimer::timeout, this, [this] { abort(AbortReason::TimedOut); });
        m_idleTimer.start();
    }
    // Unlike the idle timer, the deadline does not restart with each byte: a server trickling a
    // byte now and then cannot hold the request open for ever.
    if (request.deadline.count() > 0) {
        m_deadlineTimer.setSingleShot(true);
        m_deadlineTimer.setInterval(request.deadline);
        connect(&m_deadlineTimer, &QTimer::timeout, this, [this] { abort(AbortReason::DeadlinePassed); });
        m_deadlineTimer.start();
    }
    if (request.lowSpeedBytesPerSecond > 0 && request.lowSpeedTime.count() > 0) {
        m_minimumBytesPerWindow = request.lowSpeedBytesPerSecond * request.lowSpeedTime.count() / 1000;
        connect(reply, &QNetworkReply::downloadProgress, this,
            [this](qint64 received) { m_bytesMoved = std::max(m_bytesMoved, received); });
        connect(reply, &QNetworkReply::uploadProgress, this,
            [this](qint64 sent) { m_bytesMoved = std::max(m_bytesMoved, sent); });
        m_speedTimer.setInterval(request.lowSpeedTime);
        connect(&m_speedTimer, &QTimer::timeout, this, &HttpTransfer::checkSpeed);
        // Started with the answer (onMetaDataChanged): until then the idle timer guards the wait.
    }
    // Last: a token cancelled meanwhile on another thread calls back at once and ends the transfer.
    m_cancelConnection = cancel.onCancel(this, [this] { abort(AbortReason::Cancelled); });
}

HttpTransfer::~HttpTransfer()
{
    QObject::disconnect(m_cancelConnection);
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

QByteArray HttpTransfer::takeBufferedBody()
{
    return std::exchange(m_buffer, {});
}

void HttpTransfer::abort(AbortReason reason)
{
    if (m_finished || m_abortReason != AbortReason::None)
        return;
    m_abortReason = reason;
    if (m_reply)
        m_reply->abort(); // finishes the reply, normally at once (onFinished)
    if (!m_finished)
        finish(errorFor(reason));
}

void HttpTransfer::restartIdleTimer()
{
    if (m_idleTimer.isActive())
        m_idleTimer.start();
}

void HttpTransfer::checkSpeed()
{
    // The reply's own count of bytes that arrived, whether or not the reader has taken them yet.
    if (m_bytesMoved - m_bytesAtWindowStart < m_minimumBytesPerWindow) {
        abort(AbortReason::TooSlow);
        return;
    }
    m_bytesAtWindowStart = m_bytesMoved;
}

bool HttpTransfer::captureHead()
{
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return false;
    m_head.status = status.toInt();
    m_head.headers = m_reply->rawHeaderPairs();
    m_head.url = m_reply->url();
    return true;
}

bool HttpTransfer::exceedsLimit(qint64 bytes) const
{
    return m_maxBodyBytes >= 0 && bytes > m_maxBodyBytes;
}

void HttpTransfer::onMetaDataChanged()
{
    restartIdleTimer();
    if (m_headersReady || m_finished || !m_reply)
        return;
    if (!captureHead())
        return;
    // When Qt follows redirects, the final answer is still to come.
    if (m_redirects == Redirects::Follow && isRedirectStatus(m_head.status) && m_head.hasHeader("Location"))
        return;
    m_headersReady = true;
    if (m_minimumBytesPerWindow > 0 && m_bodyExpected)
        m_speedTimer.start();
    if (m_bodyExpected)
        m_decoder.emplace(m_head.header("Content-Encoding"), m_maxBodyBytes);
    // A declared length above the limit fails before any byte of the body is read. Compressed
    // bodies are decoded by Qt, so only the decoded bytes count for them.
    const QByteArray encoding = m_head.header("Content-Encoding").trimmed().toLower();
    if (m_bodyExpected && (encoding.isEmpty() || encoding == "identity")) {
        bool ok = false;
        const qint64 declared = m_head.header("Content-Length").trimmed().toLongLong(&ok);
        if (ok && exceedsLimit(declared)) {
            abort(AbortReason::TooLarge);
            return;
        }
    }
    m_progress.wake();
}

void HttpTransfer::pullBody()
{
    if (m_finished || !m_reply || !m_headersReady || m_abortReason != AbortReason::None)
        return;
    readAvailable();
}

bool HttpTransfer::readAvailable(ReadAmount amount)
{
    // With a bounded read buffer, bytes beyond it stay in the reply, which then stops reading the
    // socket: the reader's pace sets the network's. At the end everything left is taken.
    const bool bounded = m_readBufferBytes > 0 && amount == ReadAmount::UpToBuffer;
    const qint64 room = bounded ? m_readBufferBytes - m_buffer.size() : 0;
    if (bounded && room <= 0)
        return true;
    const QByteArray bytes = bounded ? m_reply->read(room) : m_reply->readAll();
    if (bytes.isEmpty())
        return true;
    if (!m_decoder)
        m_decoder.emplace(m_head.header("Content-Encoding"), m_maxBodyBytes);
    Result<QByteArray, HttpBodyDecoder::Failure> decoded = m_decoder->feed(bytes);
    if (!decoded) {
        abort(decoded.error() == HttpBodyDecoder::Failure::TooLarge ? AbortReason::TooLarge : AbortReason::Undecodable);
        return false;
    }
    m_buffer += *decoded;
    return true;
}

void HttpTransfer::onReadyRead()
{
    restartIdleTimer();
    if (m_finished || !m_reply)
        return;
    if (!m_headersReady) {
        onMetaDataChanged();
        if (m_finished)
            return;
    }
    if (readAvailable())
        m_progress.wake();
}

void HttpTransfer::onFinished()
{
    if (m_finished || !m_reply)
        return;
    if (m_abortReason != AbortReason::None) {
        finish(errorFor(m_abortReason));
        return;
    }
    if (!m_headersReady)
        captureHead();
    if (!readAvailable(ReadAmount::All))
        return;

    const QNetworkReply::NetworkError code = m_reply->error();
    if (code == QNetworkReply::ContentReSendError) {
        // A one-shot request whose connection closed before the answer: Qt wanted to send it again.
        finish(HttpError {HttpError::Kind::Transport, QNetworkReply::RemoteHostClosedError,
            QStringLiteral("The connection closed before the server answered.")});
        return;
    }
    if (code == QNetworkReply::NoError && m_decoder && !m_decoder->finish()) {
        m_abortReason = AbortReason::Undecodable;
        finish(errorFor(AbortReason::Undecodable));
        return;
    }
    if (code != QNetworkReply::NoError && !(m_head.status >= 400 && isStatusError(code))) {
        finish(HttpError {HttpError::Kind::Transport, code, maskedErrorText(*m_reply)});
        return;
    }
    if (m_head.status == 0) {
        finish(HttpError {HttpError::Kind::Transport, QNetworkReply::ProtocolFailure,
            QStringLiteral("The answer is not an HTTP response.")});
        return;
    }
    m_headersReady = true;
    finish(std::nullopt);
}

void HttpTransfer::onReplyDestroyed()
{
    // The manager went away with the reply still running (its client was destroyed).
    if (!m_finished)
        finish(errorFor(AbortReason::ClientGone));
}

void HttpTransfer::finish(std::optional<HttpError> error)
{
    m_finished = true;
    m_idleTimer.stop();
    m_deadlineTimer.stop();
    m_speedTimer.stop();
    QObject::disconnect(m_cancelConnection);
    m_error = std::move(error);
    if (m_error && m_error->kind != HttpError::Kind::Transport && m_error->kind != HttpError::Kind::TimedOut)
        m_buffer.clear(); // a cancelled or oversized body is not handed out, not even in part
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    m_progress.wake();
}

} // namespace core
