#pragma once

// HttpBodyDecoder: undoes the Content-Encoding of a response body (gzip, deflate) as the bytes
// arrive, never producing more than the caller's cap. Internal to core: the HTTP layer asks for
// compressed answers itself and decodes them here, because Qt's own decoding neither says why it
// failed nor stops at our body limit.
//
// Value type; one thread at a time.

#include "Result.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace core {

class HttpBodyDecoder
{
public:
    enum class Failure {
        TooLarge, // the decoded body passed the cap
        Damaged, // the compressed data is not valid; reason() says why
    };

    // For a Content-Encoding value; empty or "identity" passes bytes through. An encoding we did
    // not offer is Damaged (reason() names it) on the first feed.
    explicit HttpBodyDecoder(const QByteArray &contentEncoding, qint64 maxDecodedBytes);
    ~HttpBodyDecoder();
    HttpBodyDecoder(HttpBodyDecoder &&) noexcept;
    HttpBodyDecoder &operator=(HttpBodyDecoder &&) noexcept;

    // The decoded bytes of the next `input`.
    Result<QByteArray, Failure> feed(const QByteArray &input);
    // At the end of the body: a compressed stream must be complete.
    Result<void, Failure> finish();

    qint64 decodedBytes() const { return m_decoded; }
    const QString &reason() const { return m_reason; }

private:
    class Stream;
    std::unique_ptr<Stream> m_stream;
    qint64 m_max;
    qint64 m_decoded = 0;
    QString m_reason;
};

// The Accept-Encoding value that matches what HttpBodyDecoder can undo.
inline constexpr char acceptedEncodings[] = "gzip, deflate";

} // namespace core
