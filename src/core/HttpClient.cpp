#include "HttpClient.h"

#include "HttpStreamPrivate.h"
#include "HttpTransfer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>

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
    qrequest.setSslConfiguration(sslConfiguration);
    return qrequest;
}

QNetworkReply *HttpClient::Private::post(const QNetworkRequest &qrequest, const HttpRequest &request) const
{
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
    configuration.setCaCertificates(systemAuthorities() + d->extraAuthorities);
    d->sslConfiguration = configuration;
}

QNetworkAccessManager *HttpClient::manager() const
{
    return d->manager;
}

QCoro::Task<Result<HttpResponse, HttpError>> HttpClient::send(HttpRequest request, CancelToken cancel)
{
    auto started = d->start(request, cancel);
    if (!started)
        co_return started.failure();
    // From here on only the transfer is used: it outlives this client if need be.
    const std::shared_ptr<HttpTransfer> transfer = std::move(started).value();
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
    auto started = d->start(request, cancel);
    if (!started)
        co_return started.failure();
    const std::shared_ptr<HttpTransfer> transfer = std::move(started).value();
    while (!transfer->headersReady() && !transfer->isFinished())
        co_await transfer->waitForProgress();
    if (transfer->error())
        co_return fail(*transfer->error());
    co_return std::shared_ptr<HttpStream>(new HttpStream(std::make_unique<HttpStream::Private>(transfer)));
}

} // namespace core
