#pragma once

// DocumentFetch: brings one study document's bytes from its https address into a private
// temporary file for the study viewer to open. The learner's token comes from the token source
// and rides on a hop only where the token rule allows it (redirects followed hop by hop, https
// only); when signed out the document is fetched without one, as a public document would be. A
// 401 to a request that carried the token renews it once and fetches again. The body is streamed
// into a new file in the given folder with a size cap, so memory stays flat for any body; the
// caller opens the file and deletes it.
//
// Thread: GUI thread (the session's). Ownership: a copyable value; the session and the token
// source are not owned and must outlive every fetch that is not cancelled. Cancellation: the
// caller's CancelToken aborts the transfer (it then fails as a Transport error); a body above the
// cap ends the same way, with tooLarge set.

#include "ComponentDownloadError.h"
#include "DownloadTokenRule.h"
#include "core/CancelToken.h"
#include "core/Result.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>

namespace core {
class HttpClient;
}
namespace account {
class AccessTokenSource;
}

namespace learning {

class DocumentFetch
{
public:
    struct Limits
    {
        std::chrono::milliseconds idleTimeout = std::chrono::seconds(60);
        qint64 maxBytes = qint64(1) << 30;
        int maxRedirects = 10;
    };

    struct Failure
    {
        ComponentDownloadError error;
        bool tooLarge = false; // the body went past Limits::maxBytes, declared or received
    };

    // `tokens` none: nothing carries a token. `mayCarryToken` none: the account's platform-host
    // rule.
    DocumentFetch(core::HttpClient *session, account::AccessTokenSource *tokens, TokenRule mayCarryToken = {});

    core::HttpClient *session() const { return m_session; }

    // The path of the temporary file holding the whole body.
    QCoro::Task<core::Result<QString, Failure>> fetch(
        QUrl url, QString folder, Limits limits, core::CancelToken cancel) const;

private:
    core::HttpClient *m_session;
    account::AccessTokenSource *m_tokens;
    TokenRule m_mayCarryToken;
};

} // namespace learning
