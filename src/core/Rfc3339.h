#pragma once

// Strict internet date-time (RFC 3339 section 5.6): "2025-03-01T08:30:00Z", with a numeric offset
// ("+02:00") or "Z", optionally with fractional seconds. Qt::ISODate accepts far more (dates
// without time, missing zones, commas), which the caches and certificate dates must refuse.

#include <QDateTime>
#include <QStringView>

#include <optional>

namespace core {

enum class FractionalSeconds {
    Forbidden, // "…:00Z" only
    Required,  // "…:00.5Z" only
    Optional,  // either
};

// The instant in UTC, or nullopt. A leap second (":60") reads as the following second; fractions
// beyond milliseconds are truncated; "t" and "z" are accepted in lower case as the RFC allows.
std::optional<QDateTime> parseRfc3339(QStringView text, FractionalSeconds fraction);

// UTC with "Z"; Required writes exactly three fraction digits.
QString formatRfc3339(const QDateTime &time, FractionalSeconds fraction = FractionalSeconds::Forbidden);

} // namespace core
