// The OAuth token reply decoder on any body and status: it must return, and no error text may
// hold a secret that was sent with the request.

#include "account/AccountError.h"
#include "account/VarnelOAuthHTTPClient.h"

#include <QTimeZone>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QDateTime now = QDateTime::fromMSecsSinceEpoch(1700000000000, QTimeZone::utc());
    static const QString secret = QStringLiteral("s3cr3t-refresh-token");
    if (size < 1)
        return 0;
    core::HttpResponse reply;
    // Mostly a success, sometimes an error status, so both paths are read.
    reply.status = data[0] < 200 ? 200 : 400 + data[0] % 100;
    reply.headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}};
    reply.body = QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const core::Result<account::OAuthTokenSet, account::AccountError> decoded
        = account::VarnelOAuthHTTPClient::decodeTokenResponse(reply, now, {secret});
    if (decoded)
        return 0;
    if (decoded.error().message().contains(secret)) {
        std::fprintf(stderr, "a sent secret shows in the error text\n");
        std::abort();
    }
    return 0;
}
