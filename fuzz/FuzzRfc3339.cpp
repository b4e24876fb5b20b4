// parseRfc3339 on any text, in each of its three fraction modes (chosen by the second byte): it
// must return, give only valid UTC times, and read back what formatRfc3339 writes for them.

#include "FuzzInput.h"
#include "core/Rfc3339.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const auto fraction = core::FractionalSeconds(data[0] % 3);
    const QString input = fuzzText(data + 1, size - 1);
    const std::optional<QDateTime> parsed = core::parseRfc3339(input, fraction);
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
    // Written with its milliseconds, read back with fractions required: the same instant.
    const QString formatted = core::formatRfc3339(*parsed, core::FractionalSeconds::Required);
    if (core::parseRfc3339(formatted, core::FractionalSeconds::Required) != parsed) {
        std::fprintf(stderr, "no round trip: %s -> %s\n", qPrintable(input), qPrintable(formatted));
        std::abort();
    }
    return 0;
}
