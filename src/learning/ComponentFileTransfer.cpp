#include "ComponentFileTransfer.h"

#include "SecureFetchUrl.h"
#include "account/AccessTokenSource.h"
#include "core/AtomicFile.h"
#include "core/HttpClient.h"
#include "core/OffThread.h"

#include <QFile>
#include <QUuid>

#include <fcntl.h>
#include <unistd.h>

namespace learning {

namespace transfer_detail {

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The file's bytes reach the disk before it is renamed into place and recorded.
bool syncFile(QString path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

std::optional<qint64> declaredLength(const core::HttpResponse &response)
{
    const QByteArray encoding = response.header("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity")
        return std::nullopt;
    bool ok = false;
    const qint64 length = response.header("Content-Length").trimmed().toLongLong(&ok);
    return ok && length >= 0 ? std::optional<qint64>(length) : std::nullopt;
}

// A large file over a slow line may take longer than any whole-exchange deadline a request type
// sets by default; a download is bounded by its idle time-out alone (no byte for 120 seconds).
template <class Request> void withoutOverallDeadline(Request &request)
{
    if constexpr (requires { request.deadline; })
        request.deadline = decltype(request.deadline) {};
}

core::HttpRequest requestFor(const QUrl &url, const QString &token, const ComponentTransferSettings &settings)
{
    core::HttpRequest request;
    request.url = url;
    request.timeout = settings.timeout;
    request.redirects = core::Redirects::Manual;
    // The body waits in the network layer while the disk catches up, never piling up in memory.
    request.readBufferBytes = 1024 * 1024;
    withoutOverallDeadline(request);
    if (!token.isEmpty())
        request.headers.append({QByteArrayLiteral("Authorization"), "Bearer " + token.toUtf8()});
    return request;
}

ComponentDownloadError transportError(const core::HttpError &error)
{
    if (error.kind == core::HttpError::Kind::InsecureScheme)
        return ComponentDownloadError::of(ComponentDownloadError::Kind::UnsupportedURL);
    return ComponentDownloadError::transport(error.message,
        error.kind == core::HttpError::Kind::TimedOut ? ComponentDownloadError::Transport::TimedOut
                                                      : ComponentDownloadError::Transport::Failed);
}

struct OpenedTransfer
{
    std::shared_ptr<core::HttpStream> stream; // its head is not a redirect
    bool carriedToken = false; // the request that got this answer carried the token
};

// Follows redirects hop by hop up to the first answer that is not one; the token rides only on
// hops the rule allows.
QCoro::Task<core::Result<OpenedTransfer, ComponentDownloadError>> openFollowingRedirects(
    core::HttpClient *session, QUrl url, QString token, ComponentTransferSettings settings, core::CancelToken cancel)
{
    using Kind = ComponentDownloadError::Kind;
    for (int hop = 0;; ++hop) {
        if (!isSecureFetchURL(url))
            co_return core::fail(ComponentDownloadError::of(Kind::UnsupportedURL));
        const bool withToken = !token.isEmpty() && settings.mayCarryToken && settings.mayCarryToken(url);
        core::Result<std::shared_ptr<core::HttpStream>, core::HttpError> opened
            = co_await session->open(requestFor(url, withToken ? token : QString(), settings), cancel);
        if (!opened)
            co_return core::fail(transportError(opened.error()));
        std::shared_ptr<core::HttpStream> stream = *opened;
        const core::HttpResponse &head = stream->response();
        if (!isRedirect(head.status))
            co_return OpenedTransfer {std::move(stream), withToken};
        const QByteArray location = head.header("Location");
        if (location.isEmpty() || hop >= settings.maxRedirects)
            co_return core::fail(ComponentDownloadError::of(Kind::InvalidResponse));
        url = url.resolved(QUrl::fromEncoded(location.trimmed()));
    }
}

ComponentDownloadError transferCancelled()
{
    return ComponentDownloadError::transport(QStringLiteral("The request was cancelled."));
}

} // namespace transfer_detail

using namespace transfer_detail;

QCoro::Task<core::Result<FetchedComponentFile, ComponentDownloadError>> fetchComponentFile(core::HttpClient *session,
    QUrl url, QString accessToken, account::AccessTokenSource *renewal, ComponentTransferSettings settings,
    QString folder, core::CancelToken cancel, TransferProgress progress)
{
    using Kind = ComponentDownloadError::Kind;
    if (!session)
        co_return core::fail(ComponentDownloadError::transport(QStringLiteral("No network session.")));
    std::shared_ptr<core::HttpStream> stream;
    QString token = accessToken;
    for (bool renewed = false;;) {
        core::Result<OpenedTransfer, ComponentDownloadError> opened
            = co_await openFollowingRedirects(session, url, token, settings, cancel);
        if (!opened)
            co_return core::fail(opened.error());
        const bool refused = opened->stream->response().status == 401 && opened->carriedToken;
        if (!refused || renewed || !renewal) {
            stream = opened->stream;
            break;
        }
        // The platform refused the token: one renewal, then the whole way again from the start.
        renewed = true;
        opened->stream.reset();
        // The source belongs to whoever cancels this transfer before letting it go.
        if (cancel.isCancelled())
            co_return core::fail(transferCancelled());
        const core::Result<QString, account::AccountError> next = co_await renewal->renewAfterRejection(token);
        if (cancel.isCancelled())
            co_return core::fail(transferCancelled());
        if (!next)
            co_return core::fail(ComponentDownloadError::server(401));
        token = next.value();
    }
    const core::HttpResponse head = stream->response();
    if (head.status < 200 || head.status > 299)
        co_return core::fail(ComponentDownloadError::server(head.status));

    if (core::Result<void, core::FileError> made = core::ensurePrivateDirectory(folder); !made)
        co_return core::fail(ComponentDownloadError::file(made.error().toString()));
    const QString path = folder + QLatin1Char('/') + QLatin1Char('.')
        + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".partial");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        co_return core::fail(ComponentDownloadError::file(path + QStringLiteral(": ") + file.errorString()));
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const std::optional<qint64> expected = declaredLength(head);
    qint64 received = 0;
    std::optional<ComponentDownloadError> failure;
    for (;;) {
        core::Result<std::optional<QByteArray>, core::HttpError> chunk = co_await stream->next();
        if (!chunk) {
            failure = transportError(chunk.error());
            break;
        }
        if (!chunk->has_value())
            break;
        const QByteArray &bytes = **chunk;
        if (file.write(bytes) != bytes.size()) {
            failure = ComponentDownloadError::file(path + QStringLiteral(": ") + file.errorString());
            break;
        }
        received += bytes.size();
        if (progress)
            progress(received, expected.value_or(-1));
    }
    stream.reset();
    if (!failure && !file.flush())
        failure = ComponentDownloadError::file(path + QStringLiteral(": ") + file.errorString());
    file.close();
    if (!failure && received == 0)
        failure = ComponentDownloadError::of(Kind::EmptyFile);
    // A body shorter or longer than declared is not the file the server meant to send.
    if (!failure && expected && *expected != received)
        failure = ComponentDownloadError::of(Kind::InvalidResponse);
    if (!failure) {
        if (!co_await core::offThread(syncFile, path))
            failure = ComponentDownloadError::file(path + QStringLiteral(": the file could not be written to disk."));
    }
    if (failure) {
        QFile::remove(path);
        co_return core::fail(*failure);
    }
    co_return FetchedComponentFile {head, path, received};
}

} // namespace learning
