#pragma once

// How long a 429 reply asks us to wait, from its "Retry-After" header: a number of seconds (the
// whole trimmed value read as a floating-point number in the C locale: decimal or hexadecimal
// notation, optional sign and exponent; finite and not negative), else one of the three HTTP-date
// forms (the seconds from `now` until then, 0 when not in the future). Anything else: none.
// Pure functions; any thread.

#include "core/HttpTypes.h"

#include <QDateTime>
#include <QStringView>

#include <optional>

namespace catalogue {

std::optional<double> parseRetryAfter(const core::HttpResponse &reply, const QDateTime &now);
std::optional<double> parseRetryAfterValue(QStringView value, const QDateTime &now);

} // namespace catalogue
