#include "DocumentFetch.h"

#include "ComponentFileTransfer.h"
#include "account/AccessTokenSource.h"
#include "account/BearerTokenRule.h"

#include <memory>

namespace learning {

DocumentFetch::DocumentFetch(core::HttpClient *session, account::AccessTokenSource *tokens, TokenRule mayCarryToken)
    : m_session(session), m_tokens(tokens), m_mayCarryToken(std::move(mayCarryToken))
{
    if (!m_mayCarryToken)
        m_mayCarryToken = [](const QUrl &url) { return account::shouldSendBearerToken(url); };
}

QCoro::Task<core::Result<QString, DocumentFetch::Failure>> DocumentFetch::fetch(
    QUrl url, QString folder, Limits limits, core::CancelToken cancel) const
{
    // Copied before the first suspension: the value may be gone when the token comes.
    core::HttpClient *const session = m_session;
    account::AccessTokenSource *const tokens = m_tokens;
    ComponentTransferSettings transfer;
    transfer.mayCarryToken = m_mayCarryToken;
    transfer.timeout = limits.idleTimeout;
    transfer.maxRedirects = limits.maxRedirects;

    QString token;
    if (tokens) {
        // Signed out, or a session that could not be renewed: the document may still be public.
        const core::Result<QString, account::AccountError> current = co_await tokens->token();
        if (current)
            token = current.value();
    }
    // The cap ends this transfer only, never other work under the caller's token.
    const core::CancelToken transferCancel = cancel.child();
    auto overCap = std::make_shared<bool>(false);
    const qint64 cap = limits.maxBytes;
    const TransferProgress progress = [cap, overCap, transferCancel](qint64 received, qint64 expected) {
        if (received > cap || expected > cap) {
            *overCap = true;
            transferCancel.cancel();
        }
    };
    core::Result<FetchedComponentFile, ComponentDownloadError> fetched
        = co_await fetchComponentFile(session, url, token, tokens, transfer, folder, transferCancel, progress);
    if (!fetched)
        co_return core::fail(Failure {fetched.error(), *overCap});
    co_return QString(fetched->temporaryPath);
}

} // namespace learning
