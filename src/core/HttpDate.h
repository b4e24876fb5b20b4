#pragma once

// HTTP-date (RFC 7231 section 7.1.1.1): the preferred IMF-fixdate "Sun, 06 Nov 1994 08:49:37 GMT"
// and the two obsolete forms that recipients must still read, RFC 850
// "Sunday, 06-Nov-94 08:49:37 GMT" and asctime "Sun Nov  6 08:49:37 1994".
// Qt::RFC2822Date rejects the last two, so this is our own.

#include <QDateTime>
#include <QStringView>

#include <optional>

namespace core {

// `now` decides the century of an RFC 850 two-digit year: a year more than 50 years ahead of `now`
// is read as the most recent past year with the same last two digits.
std::optional<QDateTime> parseHttpDate(QStringView text, const QDateTime &now = QDateTime::currentDateTimeUtc());

QString formatHttpDate(const QDateTime &time);

} // namespace core
