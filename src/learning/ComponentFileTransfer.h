#pragma once

// fetchComponentFile: one component download, streamed chunk by chunk into a new temporary file
// (".<uuid>.partial") in the given folder, so memory stays flat whatever the file's size.
// Redirects are followed hop by hop (at most 10): every hop must be https with a host, and the
// bearer token is attached only where the token rule allows it for that hop's address, so a
// redirect to a storage host never carries it. When the platform answers 401 to a hop that carried
// the token and a token source is given, the token is renewed once through it and the transfer
// starts again from the first address with the new token; a second 401, or a renewal that fails,
// ends it with that 401. The body must be as long as a declared Content-Length and not empty. On
// success the caller moves the temporary file into place; on failure it is already gone, unless
// a `partial` is given and the line failed after bytes arrived from an answer carrying a validator
// (a strong ETag or Last-Modified): then the file is kept and `partial` describes it. Given such a
// `partial` for the same address, the next transfer asks for the rest only ("Range" with
// "If-Range") and appends it; a whole answer instead starts the file again.
// A line slower than `minimumBytesPerSecond` over `lowSpeedTime` fails as a time-out, like one that
// goes quiet for `timeout`.
//
// Thread: GUI thread (the session's); the file's final sync runs on the thread pool. The token
// source is not owned; it is used only while the transfer is not cancelled, so its owner cancels
// the transfer before it lets the source go.
// Cancellation: the token aborts the transfer; it ends as a Transport error.

#include "ComponentDownloadError.h"
#include "DownloadTokenRule.h"
#include "core/CancelToken.h"
#include "core/HttpTypes.h"
#include "core/Result.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

namespace core {
class HttpClient;
}
namespace account {
class AccessTokenSource;
}

namespace learning {

struct FetchedComponentFile
{
    core::HttpResponse response; // the final answer's status and headers
    QString temporaryPath;
    qint64 size = 0;
};

struct ComponentTransferSettings
{
    TokenRule mayCarryToken;
    std::chrono::milliseconds timeout = std::chrono::seconds(120);
    qint64 minimumBytesPerSecond = 1024;
    std::chrono::milliseconds lowSpeedTime = std::chrono::seconds(60);
    int maxRedirects = 10;
};

// The kept bytes of a transfer that failed part-way, for the next attempt at the same address.
struct PartialComponentFile
{
    QUrl url; // the address the transfer started from
    QString path; // empty: nothing kept
    qint64 size = 0;
    QByteArray validator; // what "If-Range" sends back
};

// received bytes, expected bytes (-1 when the server declared none)
using TransferProgress = std::function<void(qint64, qint64)>;

// `accessToken`: the learner's token, empty for none. `renewal`: where a refused token is renewed;
// none: a 401 ends the transfer at once.
QCoro::Task<core::Result<FetchedComponentFile, ComponentDownloadError>> fetchComponentFile(core::HttpClient *session,
    QUrl url, QString accessToken, account::AccessTokenSource *renewal, ComponentTransferSettings settings,
    QString folder, core::CancelToken cancel, TransferProgress progress,
    std::shared_ptr<PartialComponentFile> partial = {});

} // namespace learning
