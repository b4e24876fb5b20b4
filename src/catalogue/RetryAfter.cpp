#include "RetryAfter.h"

#include "core/HttpDate.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace catalogue {

namespace {

// strtod in the C locale whatever the process locale is, so "1.5" never depends on the
// learner's decimal separator.
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

// The whole text as a floating-point number, or none. strtod skips leading white space and stops
// at the first character it cannot use; both count as not a number here.
std::optional<double> wholeNumber(QStringView text)
{
    if (text.isEmpty() || text.front().isSpace())
        return std::nullopt;
    for (const QChar c : text) {
        if (c.unicode() > 0x7f || c.unicode() == 0)
            return std::nullopt;
    }
    const QByteArray latin = text.toLatin1();
    char *end = nullptr;
    const double value = strtod_l(latin.constData(), &end, cLocale());
    if (end != latin.constData() + latin.size())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> parseRetryAfterValue(QStringView value, const QDateTime &now)
{
    const QStringView trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (const std::optional<double> seconds = wholeNumber(trimmed); seconds && std::isfinite(*seconds)) {
        if (*seconds >= 0)
            return *seconds == 0 ? 0.0 : *seconds; // -0 reads as 0
    }
    if (const std::optional<QDateTime> date = core::parseHttpDate(trimmed, now)) {
        const qint64 milliseconds = now.msecsTo(*date);
        return milliseconds > 0 ? double(milliseconds) / 1000.0 : 0.0;
    }
    return std::nullopt;
}

std::optional<double> parseRetryAfter(const core::HttpResponse &reply, const QDateTime &now)
{
    if (!reply.hasHeader("Retry-After"))
        return std::nullopt;
    return parseRetryAfterValue(QString::fromLatin1(reply.header("Retry-After")), now);
}

} // namespace catalogue
