#include "HttpClient.h"

#include "HttpBodyDecoder.h"
#include "HttpStreamPrivate.h"
#include "HttpTransfer.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>

#include <cstring>

namespace core {

class HttpClient::Private
{
public:
    Result<std::shared_ptr<HttpTransfer>, HttpError> start(const HttpRequest &request, const CancelToken &cancel);

    QNetworkAccessManager *manager = nullptr;
    QList<QSslCertificate> extraAuthorities;
    QSslConfiguration sslConfiguration;
    QList<QPointer<HttpTransfer>> transfers;

private:
    QNetworkRequest makeRequest(const HttpRequest &request) const;
    QNetworkReply *post(const QNetworkRequest &qrequest, const HttpRequest &request) const;
};

namespace http_client_detail {

// The body of a request that must leave at most once. Qt sends a request again on its own when
// the connection closes before any answer, rewinding the body first (and only then); this body
// refuses to be rewound, so Qt gives up with ContentReSendError instead of resending. A request
// without a body (a GET) carries an empty one for the same reason.
class OneShotBody : public QIODevice
{
public:
    explicit OneShotBody(QByteArray data) : m_data(std::move(data)) { open(QIODevice::ReadOnly); }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_data.size() - m_read + QIODevice::bytesAvailable(); }
    // Qt also rewinds after an answer arrived (a 307 or 308, even when it will not follow it):
    // that is no resend, so it may.
    bool reset() override { return m_reply && m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid(); }
    void setReply(QNetworkReply *reply) { m_reply = reply; }
    bool seek(qint64) override { return false; }
    bool atEnd() const override { return m_read >= m_data.size() && QIODevice::bytesAvailable() == 0; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = std::min<qint64>(maxSize, m_data.size() - m_read);
        if (count <= 0)
            return m_read >= m_data.size() ? -1 : 0;
        std::memcpy(data, m_data.constData() + m_read, size_t(count));
        m_read += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_read = 0;
    QPointer<QNetworkReply> m_reply;
};

} // namespace http_client_detail

namespace {

bool isAllowedUrl(const QUrl &url, PlainHttp plainHttp)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || (plainHttp == PlainHttp::Allowed && scheme == QLatin1String("http"));
}

// Reading the system store takes a good part of a second; it does not change while the app runs.
const QList<QSslCertificate> &systemAuthorities()
{
    static const QList<QSslCertificate> authorities = QSslConfiguration::systemCaCertificates();
    return authorities;
}

QList<QSslCertificate> &processAuthorities()
{
    static QList<QSslCertificate> authorities;
    return authorities;
}

SystemAuthorities &processSystemAuthorities()
{
    static SystemAuthorities system = SystemAuthorities::Kept;
    return system;
}

QSslConfiguration verifyingConfiguration()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return configuration;
}

} // namespace

QNetworkRequest HttpClient::Private::makeRequest(const HttpRequest &request) const
{
    QNetworkRequest qrequest(request.url);
    for (const HttpHeader &header : request.headers)
        qrequest.setRawHeader(header.first, header.second);
    qrequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
        request.redirects == Redirects::Follow ? QNetworkRequest::NoLessSafeRedirectPolicy
                                               : QNetworkRequest::ManualRedirectPolicy);
    // Cookies are off: none are sent, none are kept.
    qrequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    qrequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // Our inactivity timer replaces Qt's transfer time-out (see HttpTransfer).
    qrequest.setTransferTimeout(0);
    // Asked for here so that Qt leaves the body compressed: HttpTransfer decodes it within the
    // body limit and says why when it cannot.
    if (!qrequest.hasRawHeader("Accept-Encoding"))
        qrequest.setRawHeader("Accept-Encoding", acceptedEncodings);
    if (request.sending == Sending::AtMostOnce) {
        // An HTTP/2 stream is retried by another path; one-shot requests use HTTP/1.1.
        qrequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        // A connection kept open after a one-shot request could be closed by the server while idle;
        // the next one-shot request sent on it would then fail where a fresh connection succeeds,
        // and it must not be sent twice. Closing after each keeps them on fresh connections.
        qrequest.setRawHeader("Connection", "close");
        qrequest.setHeader(QNetworkRequest::ContentLengthHeader, request.body.size());
        // Buffered, the body would be copied into a store Qt can rewind (see OneShotBody).
        qrequest.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    }
    qrequest.setSslConfiguration(sslConfiguration);
    return qrequest;
}

QNetworkReply *HttpClient::Private::post(const QNetworkRequest &qrequest, const HttpRequest &request) const
{
    if (request.sending == Sending::AtMostOnce) {
        auto *body = new http_client_detail::OneShotBody(request.body);
        QNetworkReply *reply = manager->sendCustomRequest(qrequest, request.method, body);
        body->setParent(reply);
        body->setReply(reply);
        return reply;
    }
    if (request.method == "GET" && request.body.isEmpty())
        return manager->get(qrequest);
    if (request.method == "HEAD")
        return manager->head(qrequest);
    return manager->sendCustomRequest(qrequest, request.method, request.body);
}

Result<std::shared_ptr<HttpTransfer>, HttpError> HttpClient::Private::start(
    const HttpRequest &request, const CancelToken &cancel)
{
    if (cancel.isCancelled()) {
        return fail(HttpError {HttpError::Kind::Cancelled, QNetworkReply::OperationCanceledError,
            QStringLiteral("The request was cancelled.")});
    }
    // Checked before the manager sees the request: it would otherwise open a plain socket, read a
    // local file or decode a data: URL.
    if (!isAllowedUrl(request.url, request.plainHttp)) {
        return fail(HttpError {HttpError::Kind::InsecureScheme, QNetworkReply::ProtocolUnknownError,
            QStringLiteral("Only secure (https) addresses can be used.")});
    }
    QNetworkReply *reply = post(makeRequest(request), request);
    if (request.readBufferBytes > 0)
        reply->setReadBufferSize(request.readBufferBytes);
    auto transfer = std::make_shared<HttpTransfer>(reply, request, cancel);
    transfers.removeAll(nullptr);
    transfers.append(transfer.get());
    return transfer;
}

HttpClient::HttpClient(QObject *parent) : QObject(parent), d(std::make_unique<Private>())
{
    d->manager = new QNetworkAccessManager(this);
    d->manager->setAutoDeleteReplies(false);
    d->sslConfiguration = verifyingConfiguration();
    if (!processAuthorities().isEmpty())
        addTrustedAuthorities(processAuthorities());
}

void HttpClient::trustForThisProcess(const QList<QSslCertificate> &authorities)
{
    processAuthorities() += authorities;
}

void HttpClient::setSystemAuthoritiesForThisProcess(SystemAuthorities authorities)
{
    processSystemAuthorities() = authorities;
}

HttpClient::~HttpClient()
{
    // Readers still waiting learn that their request is over before the manager takes the replies.
    for (const QPointer<HttpTransfer> &transfer : std::as_const(d->transfers)) {
        if (transfer)
            transfer->abort(HttpTransfer::AbortReason::ClientGone);
    }
}

void HttpClient::addTrustedAuthorities(const QList<QSslCertificate> &authorities)
{
    d->extraAuthorities += authorities;
    // Giving a list of authorities turns off the on-demand loading of the system's, so the system's
    // are listed as well.
    QSslConfiguration configuration = verifyingConfiguration();
    configuration.setCaCertificates(processSystemAuthorities() == SystemAuthorities::Kept
            ? systemAuthorities() + d->extraAuthorities
            : d->extraAuthorities);
    d->sslConfiguration = configuration;
}

QNetworkAccessManager *HttpClient::manager() const
{
    return d->manager;
}

QCoro::Task<Result<HttpResponse, HttpError>> HttpClient::send(HttpRequest request, CancelToken cancel)
{
    CORE_CO_TRY_ASSIGN(auto started, d->start(request, cancel));
    // From here on only the transfer is used: it outlives this client if need be.
    const std::shared_ptr<HttpTransfer> transfer = std::move(started);
    while (!transfer->isFinished())
        co_await transfer->waitForProgress();
    if (transfer->error())
        co_return fail(*transfer->error());
    HttpResponse response = transfer->head();
    response.body = transfer->takeBufferedBody();
    co_return response;
}

QCoro::Task<Result<std::shared_ptr<HttpStream>, HttpError>> HttpClient::open(HttpRequest request, CancelToken cancel)
{
    CORE_CO_TRY_ASSIGN(auto started, d->start(request, cancel));
    const std::shared_ptr<HttpTransfer> transfer = std::move(started);
    while (!transfer->headersReady() && !transfer->isFinished())
        co_await transfer->waitForProgress();
    if (transfer->error())
        co_return fail(*transfer->error());
    co_return std::shared_ptr<HttpStream>(new HttpStream(std::make_unique<HttpStream::Private>(transfer)));
}

} // namespace core
