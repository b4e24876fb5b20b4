#pragma once

// HttpClient: one QNetworkAccessManager behind coroutine calls, for every peer of the app.
//
// Thread: create and use on one thread (the GUI thread); the coroutines resume there.
// Ownership: a QObject; requests in flight are aborted when it is destroyed (they end with Cancelled).
// Cancellation: every call takes a CancelToken; cancelling aborts the reply and the call ends with
// HttpError::Kind::Cancelled. Qt reports both an abort and its own transfer time-out as
// OperationCanceledError; this class records who aborted, so a time-out stays TimedOut.
// Safety: cookies are off; redirects are Manual by default so that headers carrying a token or a
// key are never forwarded by Qt to another host; plain http is refused unless the request allows
// it; certificate checks are always on.

#include "CancelToken.h"
#include "HttpTypes.h"
#include "Result.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSslCertificate>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace core {

// Whether a client given authorities of its own still trusts the system's beside them.
enum class SystemAuthorities { Kept, Left };

class HttpStream;

class HttpClient : public QObject
{
    Q_OBJECT
public:
    explicit HttpClient(QObject *parent = nullptr);
    ~HttpClient() override;

    // Adds certificate authorities trusted for this client's connections, beside the system's.
    // Used by tests and the demo platform; the app itself trusts the system store only.
    void addTrustedAuthorities(const QList<QSslCertificate> &authorities);
    // Authorities every client made afterwards in this process trusts beside the system's (the
    // app's --trust-authority, for the demo platform's own authority); nothing outside the process
    // changes. Call before the first client is made.
    static void trustForThisProcess(const QList<QSslCertificate> &authorities);
    // Test processes, whose clients only ever meet the test authority's servers, leave the system's
    // authorities out: reading that store and handing its ~140 certificates to every connection
    // costs seconds of processor time per test under the sanitizers. Call before the first client is
    // made. The app always keeps them.
    static void setSystemAuthoritiesForThisProcess(SystemAuthorities authorities);

    // Sends the request and reads the whole body (bounded by maxBodyBytes).
    QCoro::Task<Result<HttpResponse, HttpError>> send(HttpRequest request, CancelToken cancel = {});

    // Sends the request and returns once the status and headers have arrived; the body is then
    // read chunk by chunk from the stream (server-sent events, downloads).
    QCoro::Task<Result<std::shared_ptr<HttpStream>, HttpError>> open(HttpRequest request, CancelToken cancel = {});

    QNetworkAccessManager *manager() const;

private:
    class Private;
    std::unique_ptr<Private> d;
};

// The body of an opened response. Owns the reply; destroying the stream aborts the transfer.
class HttpStream
{
public:
    ~HttpStream();
    HttpStream(const HttpStream &) = delete;
    HttpStream &operator=(const HttpStream &) = delete;

    const HttpResponse &response() const; // status, headers, url; body empty

    // The next bytes of the body as they arrive; std::nullopt at the clean end of the body.
    // Errors: Cancelled, TimedOut (no byte for the request's time-out), Transport, TooLarge.
    QCoro::Task<Result<std::optional<QByteArray>, HttpError>> next();

    void abort();

private:
    friend class HttpClient;
    class Private;
    explicit HttpStream(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};

// Waits on the monotonic clock; ends early with false when the token is cancelled (true when the
// full time passed).
QCoro::Task<bool> sleepFor(std::chrono::milliseconds duration, CancelToken cancel);

} // namespace core
