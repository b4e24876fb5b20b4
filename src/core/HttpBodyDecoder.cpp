/*
 * Undoes gzip or deflate compression of a body chunk by chunk through zlib's inflate, or passes
 * uncompressed bytes through, counting the output against a cap in both cases. The constructor
 * picks the path from the encoding name, feed() is then called for each chunk in order, and
 * finish() once at the end tells a complete stream from a cut one. The zlib state lives in Stream
 * across calls, so chunks may be split anywhere within the compressed data. A non-empty m_reason
 * doubles as the failed state: once set, later calls to feed() and finish() fail as Damaged.
 */
#include "HttpBodyDecoder.h"

#include <zlib.h>

namespace core {

// One zlib inflate stream; for "deflate" it falls back to a raw stream when the body lacks the
// zlib header (some servers send raw deflate under that name).
class HttpBodyDecoder::Stream
{
public:
    // Window bits of 15 make zlib expect its own header, and adding 16 makes it expect a gzip
    // header instead.
    explicit Stream(bool deflate) : m_deflate(deflate) { start(deflate ? 15 : 15 + 16); }
    ~Stream() { inflateEnd(&m_z); }
    // zlib's internal state points back to its z_stream, so that must stay at one address. Moving
    // the decoder moves just the pointer to this object.
    Stream(const Stream &) = delete;
    Stream &operator=(const Stream &) = delete;

    int start(int windowBits)
    {
        if (m_started)
            inflateEnd(&m_z);
        m_started = true;
        m_z = {};
        return inflateInit2(&m_z, windowBits);
    }

    z_stream m_z {};
    bool m_started = false;
    bool m_deflate;
    bool m_anyOutput = false;
    bool m_ended = false;
};

HttpBodyDecoder::HttpBodyDecoder(const QByteArray &contentEncoding, qint64 maxDecodedBytes) : m_max(maxDecodedBytes)
{
    const QByteArray encoding = contentEncoding.trimmed().toLower();
    if (encoding == "gzip" || encoding == "x-gzip")
        m_stream = std::make_unique<Stream>(false);
    else if (encoding == "deflate")
        m_stream = std::make_unique<Stream>(true);
    else if (!encoding.isEmpty() && encoding != "identity")
        m_reason = QStringLiteral("the server used an encoding that was not offered (%1)")
                       .arg(QString::fromLatin1(encoding.left(40)));
}

// Defaulted here because unique_ptr needs the complete Stream type to delete it.
HttpBodyDecoder::~HttpBodyDecoder() = default;
HttpBodyDecoder::HttpBodyDecoder(HttpBodyDecoder &&) noexcept = default;
HttpBodyDecoder &HttpBodyDecoder::operator=(HttpBodyDecoder &&) noexcept = default;

Result<QByteArray, HttpBodyDecoder::Failure> HttpBodyDecoder::feed(const QByteArray &input)
{
    if (!m_reason.isEmpty())
        return fail(Failure::Damaged);
    if (!m_stream) {
        // Nothing is decoded here, yet the bytes count towards the cap; a negative cap means no
        // limit.
        m_decoded += input.size();
        if (m_max >= 0 && m_decoded > m_max)
            return fail(Failure::TooLarge);
        return input;
    }
    Stream &s = *m_stream;
    if (s.m_ended) {
        if (input.isEmpty())
            return QByteArray();
        m_reason = QStringLiteral("data follows the end of the compressed stream");
        return fail(Failure::Damaged);
    }
    QByteArray output;
    s.m_z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.constData()));
    s.m_z.avail_in = uInt(input.size());
    constexpr qsizetype step = 64 * 1024;
    // Until the input is used up and zlib holds no more output for us.
    while (!s.m_ended) {
        const qsizetype before = output.size();
        output.resize(before + step);
        s.m_z.next_out = reinterpret_cast<Bytef *>(output.data() + before);
        s.m_z.avail_out = uInt(step);
        const int status = inflate(&s.m_z, Z_NO_FLUSH);
        if (status == Z_DATA_ERROR && s.m_deflate && !s.m_anyOutput && s.m_z.total_in <= 2) {
            // No zlib header: start again as a raw deflate stream.
            s.start(-15);
            // Permits the fallback once, so a further data error is reported as damage instead of
            // restarting again.
            s.m_deflate = false;
            s.m_z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.constData()));
            s.m_z.avail_in = uInt(input.size());
            output.resize(before);
            continue;
        }
        const qsizetype produced = step - qsizetype(s.m_z.avail_out);
        output.resize(before + produced);
        s.m_anyOutput = s.m_anyOutput || produced > 0;
        m_decoded += produced;
        // Checked after each 64 KiB step, so a small input that expands hugely is stopped early.
        // With a cap of 100000, the first full step (65536) passes and the second (131072) fails.
        if (m_max >= 0 && m_decoded > m_max)
            return fail(Failure::TooLarge);
        if (status == Z_STREAM_END) {
            s.m_ended = true;
            if (s.m_z.avail_in > 0) {
                m_reason = QStringLiteral("data follows the end of the compressed stream");
                return fail(Failure::Damaged);
            }
            break;
        }
        // A full output buffer with Z_OK loops again, since zlib may hold more. If it held
        // nothing, the next round gives Z_BUF_ERROR, which here means no progress, not damage.
        if (status == Z_BUF_ERROR || (status == Z_OK && s.m_z.avail_in == 0 && s.m_z.avail_out > 0))
            break; // everything given was used; more input needed
        if (status != Z_OK) {
            m_reason = QStringLiteral("the compressed data is damaged (%1)")
                           .arg(QString::fromLatin1(s.m_z.msg ? s.m_z.msg : zError(status)));
            return fail(Failure::Damaged);
        }
    }
    return output;
}

Result<void, HttpBodyDecoder::Failure> HttpBodyDecoder::finish()
{
    if (!m_reason.isEmpty())
        return fail(Failure::Damaged);
    if (m_stream && !m_stream->m_ended) {
        m_reason = QStringLiteral("the compressed data ends early");
        return fail(Failure::Damaged);
    }
    return {};
}

} // namespace core
