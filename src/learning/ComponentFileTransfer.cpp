#include "ComponentFileTransfer.h"

#include "SecureFetchUrl.h"
#include "account/AccessTokenSource.h"
#include "core/AtomicFile.h"
#include "core/HttpClient.h"
#include "core/OffThread.h"
#include "core/TransportErrorText.h"

#include <QFile>
#include <QFileInfo>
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

core::HttpRequest requestFor(const QUrl &url, const QString &token, const ComponentTransferSettings &settings,
    const QList<core::HttpHeader> &headers)
{
    core::HttpRequest request;
    request.url = url;
    request.headers = headers;
    request.timeout = settings.timeout;
    request.lowSpeedBytesPerSecond = settings.minimumBytesPerSecond;
    request.lowSpeedTime = settings.lowSpeedTime;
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
    return ComponentDownloadError::transport(core::TransportErrorText::of(error).text(),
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
QCoro::Task<core::Result<OpenedTransfer, ComponentDownloadError>> openFollowingRedirects(core::HttpClient *session,
    QUrl url, QString token, ComponentTransferSettings settings, QList<core::HttpHeader> headers,
    core::CancelToken cancel)
{
    using Kind = ComponentDownloadError::Kind;
    for (int hop = 0;; ++hop) {
        if (!isSecureFetchURL(url))
            co_return core::fail(ComponentDownloadError::of(Kind::UnsupportedURL));
        const bool withToken = !token.isEmpty() && settings.mayCarryToken && settings.mayCarryToken(url);
        core::Result<std::shared_ptr<core::HttpStream>, core::HttpError> opened
            = co_await session->open(requestFor(url, withToken ? token : QString(), settings, headers), cancel);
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

// What an answer offers to resume its body by: a strong entity tag, else its modification date.
QByteArray validatorOf(const core::HttpResponse &head)
{
    const QByteArray tag = head.header("ETag").trimmed();
    if (!tag.isEmpty() && !tag.startsWith("W/"))
        return tag;
    return head.header("Last-Modified").trimmed();
}

// The first byte a 206 answer carries ("bytes <first>-<last>/<total>"); none when malformed.
std::optional<qint64> rangeStart(const core::HttpResponse &head)
{
    const QByteArray range = head.header("Content-Range").trimmed();
    if (!range.startsWith("bytes "))
        return std::nullopt;
    const qsizetype dash = range.indexOf('-');
    bool ok = false;
    const qint64 first = range.mid(6, dash - 6).toLongLong(&ok);
    return ok && dash > 6 ? std::optional<qint64>(first) : std::nullopt;
}

void discard(PartialComponentFile &partial)
{
    if (!partial.path.isEmpty())
        QFile::remove(partial.path);
    partial = PartialComponentFile {};
}

bool canResume(const PartialComponentFile &partial, const QUrl &url)
{
    const QFileInfo info(partial.path);
    return !partial.path.isEmpty() && partial.url == url && partial.size > 0 && !partial.validator.isEmpty()
        && info.isFile() && !info.isSymLink() && info.size() == partial.size;
}

struct OpenedAnswer
{
    std::shared_ptr<core::HttpStream> stream;
    QString token; // as renewed on the way
};

// The transfer's first answer that is no redirect; a 401 to the token renews it once through
// `renewal` and goes the whole way again.
QCoro::Task<core::Result<OpenedAnswer, ComponentDownloadError>> openWithRenewal(core::HttpClient *session, QUrl url,
    QString token, account::AccessTokenSource *renewal, ComponentTransferSettings settings,
    QList<core::HttpHeader> headers, core::CancelToken cancel)
{
    for (bool renewed = false;;) {
        core::Result<OpenedTransfer, ComponentDownloadError> opened
            = co_await openFollowingRedirects(session, url, token, settings, headers, cancel);
        if (!opened)
            co_return core::fail(opened.error());
        const bool refused = opened->stream->response().status == 401 && opened->carriedToken;
        if (!refused || renewed || !renewal)
            co_return OpenedAnswer {opened->stream, token};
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
}

} // namespace transfer_detail

using namespace transfer_detail;

QCoro::Task<core::Result<FetchedComponentFile, ComponentDownloadError>> fetchComponentFile(core::HttpClient *session,
    QUrl url, QString accessToken, account::AccessTokenSource *renewal, ComponentTransferSettings settings,
    QString folder, core::CancelToken cancel, TransferProgress progress, std::shared_ptr<PartialComponentFile> partial)
{
    using Kind = ComponentDownloadError::Kind;
    if (!session)
        co_return core::fail(ComponentDownloadError::transport(QStringLiteral("No network session.")));
    const bool mayKeep = partial != nullptr;
    if (!partial)
        partial = std::make_shared<PartialComponentFile>(); // nobody asks for kept bytes: none kept
    else if (!canResume(*partial, url))
        discard(*partial);
    std::shared_ptr<core::HttpStream> stream;
    QString token = accessToken;
    bool resuming = false;
    for (;;) {
        resuming = !partial->path.isEmpty();
        QList<core::HttpHeader> headers;
        if (resuming) {
            headers.append({QByteArrayLiteral("Range"), "bytes=" + QByteArray::number(partial->size) + '-'});
            headers.append({QByteArrayLiteral("If-Range"), partial->validator});
        }
        core::Result<OpenedAnswer, ComponentDownloadError> opened
            = co_await openWithRenewal(session, url, token, renewal, settings, headers, cancel);
        if (!opened) {
            // Kept bytes wait for the next attempt when only the line failed.
            if (opened.error().kind != Kind::Transport)
                discard(*partial);
            co_return core::fail(opened.error());
        }
        token = opened->token;
        stream = opened->stream;
        // The kept bytes are no start for this file any more: the whole of it, from the beginning.
        if (resuming && stream->response().status == 416) {
            stream.reset();
            discard(*partial);
            continue;
        }
        break;
    }
    const core::HttpResponse head = stream->response();
    if (head.status < 200 || head.status > 299) {
        discard(*partial);
        co_return core::fail(ComponentDownloadError::server(head.status));
    }
    const bool appending = resuming && head.status == 206;
    if (resuming && !appending)
        discard(*partial); // the whole file came instead of the rest
    if (appending && rangeStart(head) != partial->size) {
        discard(*partial);
        co_return core::fail(ComponentDownloadError::of(Kind::InvalidResponse));
    }

    if (core::Result<void, core::FileError> made = core::ensurePrivateDirectory(folder); !made)
        co_return core::fail(ComponentDownloadError::file(made.error().toString()));
    const QString path = appending ? partial->path
                                   : folder + QLatin1Char('/') + QLatin1Char('.')
            + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".partial");
    QFile file(path);
    if (!file.open(appending ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::WriteOnly | QIODevice::NewOnly)) {
        discard(*partial);
        co_return core::fail(ComponentDownloadError::file(path + QStringLiteral(": ") + file.errorString()));
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const qint64 start = appending ? partial->size : 0;
    const QByteArray validator = appending ? partial->validator : validatorOf(head);
    const std::optional<qint64> declared = declaredLength(head);
    const std::optional<qint64> expected = declared ? std::optional<qint64>(start + *declared) : std::nullopt;
    qint64 received = start;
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
    const bool flushed = file.flush();
    if (!failure && !flushed)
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
        const bool keep = mayKeep && failure->kind == Kind::Transport && flushed && received > 0 && !validator.isEmpty()
            && (!expected || received < *expected);
        if (keep) {
            *partial = PartialComponentFile {url, path, received, validator};
        } else {
            partial->path = path;
            discard(*partial);
        }
        co_return core::fail(*failure);
    }
    *partial = PartialComponentFile {};
    co_return FetchedComponentFile {head, path, received};
}

} // namespace learning
