#pragma once

// HttpTransfer: one live QNetworkReply together with our own inactivity timer, the cancellation
// hook, the body received so far and the record of who aborted it. Internal to core: HttpClient
// starts transfers; HttpClient::send() and HttpStream read them.
//
// Thread: the thread of the manager (the GUI thread).
// Ownership: shared by the coroutine or stream reading it; owns the reply (aborted and released
// when the transfer goes away).
// Waiting: co_await waitForProgress() resumes after the next change a reader may wait for
// (headers, bytes, the end), from the event loop. Check the state before every wait.

#include "CancelToken.h"
#include "HttpBodyDecoder.h"
#include "HttpTypes.h"
#include "Wakeup.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <optional>

class QNetworkReply;

namespace core {

class HttpTransfer : public QObject
{
    Q_OBJECT
public:
    enum class AbortReason {
        None,
        Cancelled,
        TimedOut,
        DeadlinePassed,
        TooSlow,
        TooLarge,
        Undecodable,
        ClientGone,
    };

    // Takes ownership of `reply`, which must have just been started for `request`.
    HttpTransfer(QNetworkReply *reply, const HttpRequest &request, const CancelToken &cancel);
    ~HttpTransfer() override;

    bool headersReady() const { return m_headersReady; }
    bool isFinished() const { return m_finished; }
    // Set once finished, unless the transfer succeeded.
    const std::optional<HttpError> &error() const { return m_error; }
    // Status, headers and url; valid once headersReady().
    const HttpResponse &head() const { return m_head; }

    bool hasBufferedBody() const { return !m_buffer.isEmpty(); }
    QByteArray takeBufferedBody();
    // Moves bytes the reply holds back (a bounded read buffer) into the body; a reader calls it
    // before it waits.
    void pullBody();

    // Ends the transfer for `reason` unless it has already ended.
    void abort(AbortReason reason);

    Wakeup::Awaiter waitForProgress() { return m_progress.wait(); }

private:
    void onMetaDataChanged();
    void onReadyRead();
    void onFinished();
    void onReplyDestroyed();
    void restartIdleTimer();
    void checkSpeed();
    HttpError errorFor(AbortReason reason) const;
    bool captureHead();
    bool exceedsLimit(qint64 bytes) const;
    enum class ReadAmount { UpToBuffer, All };
    bool readAvailable(ReadAmount amount = ReadAmount::UpToBuffer);
    void finish(std::optional<HttpError> error);

    Wakeup m_progress;
    QPointer<QNetworkReply> m_reply;
    QTimer m_idleTimer;
    QTimer m_deadlineTimer;
    QTimer m_speedTimer;
    qint64 m_minimumBytesPerWindow = 0;
    qint64 m_bytesMoved = 0; // on the wire, as the reply reports them
    qint64 m_bytesAtWindowStart = 0;
    std::optional<HttpBodyDecoder> m_decoder; // made once the headers tell the encoding
    QMetaObject::Connection m_cancelConnection;
    Redirects m_redirects;
    bool m_bodyExpected; // a HEAD answer declares a length but carries no body
    qint64 m_maxBodyBytes;
    qint64 m_readBufferBytes;
    AbortReason m_abortReason = AbortReason::None;
    bool m_headersReady = false;
    bool m_finished = false;
    HttpResponse m_head;
    QByteArray m_buffer;
    std::optional<HttpError> m_error;
};

} // namespace core
