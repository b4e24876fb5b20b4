#pragma once

// Reading addresses sent by a peer. The platform's records were written against a parser that
// takes any RFC 3986 URI reference and percent-encodes stray characters (a blank, non-ASCII text)
// on the way in, refusing only what cannot be made into a reference (the empty text, a malformed
// authority). QUrl's tolerant mode "fixes" far more, so we validate strictly ourselves.

#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

namespace core {

// Percent-encodes every character that may not appear in a URI reference ("%" only when it does
// not start a valid escape); characters that may appear are kept, reserved ones included.
QString encodeInvalidUrlCharacters(QStringView text);

// Percent-encodes every character not allowed in a URI query component (RFC 3986 "query").
QString encodeForUrlQuery(QStringView text);

// The URL for a reference as a strict RFC 3986 parser reads it, or nullopt. No encoding is done.
std::optional<QUrl> parseStrictUrl(QStringView text);

// The platform parser: empty text is refused; invalid characters are percent-encoded first.
std::optional<QUrl> parseUrlReference(QStringView text);

// The text a URL is written back as in JSON; reading it with parseUrlReference gives an equal URL.
QString urlText(const QUrl &url);

} // namespace core
