#pragma once

// SecretRedaction: masks the connection's known secrets and everything shaped like a credential
// in provider texts the client shows or keeps (error-body excerpts, unrecognised stream lines),
// before they leave the client. The mask is "••••". Also the lenient UTF-8 decoding the error
// readers share.
// Thread: pure functions, any thread; the credential patterns are compiled once on first use.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace ai {

class SecretRedaction
{
public:
    static constexpr qsizetype excerptSearchWindow = 32768;

    static QString mask();
    // Known secrets first (plain, case-sensitive), then the credential patterns in order.
    static QString redactSecrets(const QString &text, const QStringList &secrets);
    // The first 32 KiB of the body, decoded leniently, redacted, trimmed and cut to `limit`
    // user-perceived characters with "…" appended; nothing for an empty or blank body.
    static std::optional<QString> redactedExcerpt(QByteArrayView body, qsizetype limit, const QStringList &secrets);
    // Every invalid or truncated UTF-8 sequence becomes U+FFFD; never fails.
    static QString repairingUTF8String(QByteArrayView bytes);
    // The present values of at least 6 characters, in order; shorter ones are left to the patterns.
    static QStringList redactionSecrets(const std::vector<std::optional<QString>> &values);
};

} // namespace ai
