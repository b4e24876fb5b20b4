/*
 * Checks text against the RFC 3986 character sets before QUrl parses it, and percent-encodes what
 * does not fit. The strict check and the encoder share the same character tests, so they agree on
 * what may stand as it is. A reference is tried unchanged first and encoded only when that fails,
 * which leaves well-formed input untouched.
 */
#include "UrlReference.h"

#include <utility>

namespace core {

namespace {

bool isHex(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool isUnreserved(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
        || c == u'.' || c == u'_' || c == u'~';
}

bool isSubDelim(char16_t c)
{
    return c == u'!' || c == u'$' || c == u'&' || c == u'\'' || c == u'(' || c == u')' || c == u'*' || c == u'+'
        || c == u',' || c == u';' || c == u'=';
}

bool isGenDelim(char16_t c)
{
    return c == u':' || c == u'/' || c == u'?' || c == u'#' || c == u'[' || c == u']' || c == u'@';
}

// The bounds test comes first so that both digits can be read: "%41" passes at index 0 because 2 <
// 3, while "%4" does not.
bool startsEscape(QStringView text, qsizetype i)
{
    return i + 2 < text.size() && text[i] == u'%' && isHex(text[i + 1].unicode()) && isHex(text[i + 2].unicode());
}

enum class Fragments { Single, Any };

// Works on UTF-8 bytes, so one character may become several escapes: "é" gives "%C3%A9". The
// predicate is asked only about ASCII bytes other than "%". A valid escape is kept, so "%20" is
// not encoded twice, while "100%" becomes "100%25".
template <class Allowed>
QString encodeExcept(QStringView text, Allowed allowed, Fragments fragments = Fragments::Any)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(text.size());
    const QByteArray utf8 = text.toUtf8();
    bool inFragment = false;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(utf8[i]);
        // Only the "%" itself is kept here; its two digits pass through the next rounds as
        // ordinary unreserved characters.
        const bool keepEscape = byte == '%' && i + 2 < utf8.size() && isHex(char16_t(utf8[i + 1]))
            && isHex(char16_t(utf8[i + 2]));
        // Only the first "#" starts the fragment; one inside it is a character like any other.
        const bool strayHash = byte == '#' && fragments == Fragments::Single && std::exchange(inFragment, true);
        // With Fragments::Single, "a#b#c" becomes "a#b%23c": the first "#" sets the flag and the
        // second finds it set.
        if (byte < 0x80 && !strayHash && (keepEscape || (byte != '%' && allowed(char16_t(byte))))) {
            out += QLatin1Char(char(byte));
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[byte >> 4]);
            out += QLatin1Char(hex[byte & 0xF]);
        }
    }
    return out;
}

} // namespace

QString encodeInvalidUrlCharacters(QStringView text)
{
    return encodeExcept(
        text, [](char16_t c) { return isUnreserved(c) || isSubDelim(c) || isGenDelim(c); }, Fragments::Single);
}

// Separators such as "&", "=" and "+" are kept, so "a&b=c d" becomes "a&b=c%20d". That suits a
// whole query; a single value holding "&" would still be split by its reader.
QString encodeForUrlQuery(QStringView text)
{
    return encodeExcept(text, [](char16_t c) {
        return isUnreserved(c) || isSubDelim(c) || c == u':' || c == u'@' || c == u'/' || c == u'?';
    });
}

std::optional<QUrl> parseStrictUrl(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    // A fragment may not hold "#" (RFC 3986); QUrl would take it and write it back as "%23", which
    // then reads as a different URL.
    if (text.count(u'#') > 1)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'%') {
            if (!startsEscape(text, i))
                return std::nullopt;
            // Together with the loop's own step this passes the whole three-character escape.
            i += 2;
            continue;
        }
        if (!isUnreserved(c) && !isSubDelim(c) && !isGenDelim(c))
            return std::nullopt;
    }
    // The loop judged single characters only; QUrl still refuses a bad structure, such as a port
    // of 99999.
    QUrl url(text.toString(), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<QUrl> parseUrlReference(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    if (std::optional<QUrl> url = parseStrictUrl(text))
        return url;
    // "a b" fails above and passes here as "a%20b". A malformed authority made of permitted
    // characters comes out of the encoding unchanged and is refused again.
    return parseStrictUrl(encodeInvalidUrlCharacters(text));
}

QString urlText(const QUrl &url)
{
    // The default format would decode escaped non-ASCII text, which parseStrictUrl refuses.
    return url.toString(QUrl::FullyEncoded);
}

} // namespace core
