// parseHttpDate on any text: it must return, give only valid UTC times, and read back what
// formatHttpDate writes for the time it gave.

#include "FuzzInput.h"
#include "core/HttpDate.h"

#include <QTimeZone>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QDateTime now = QDateTime::fromMSecsSinceEpoch(1700000000000, QTimeZone::utc());
    const QString input = fuzzText(data, size);
    const std::optional<QDateTime> parsed = core::parseHttpDate(input, now);
    if (!parsed)
        return 0;
    // UTC by its offset: a time in the UTC zone reports Qt::TimeZone, not Qt::UTC.
    if (!parsed->isValid() || parsed->offsetFromUtc() != 0) {
        std::fprintf(stderr, "invalid or not UTC: %s\n", qPrintable(input));
        std::abort();
    }
    const int year = parsed->date().year();
    if (year < 1 || year > 9999)
        return 0;
    const QString formatted = core::formatHttpDate(*parsed);
    if (core::parseHttpDate(formatted, now) != parsed) {
        std::fprintf(stderr, "no round trip: %s -> %s\n", qPrintable(input), qPrintable(formatted));
        std::abort();
    }
    return 0;
}
