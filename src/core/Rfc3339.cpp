/*
 * Parses strict date-time text into a UTC QDateTime and formats one back. Parsing runs in two
 * stages: a scanner moves left to right over the text and checks its shape, then the collected
 * numbers are checked for range and turned into a date. The scanner's position is the only state
 * the steps share, so their order must follow the text. The first mismatch ends parsing with
 * nullopt.
 */
#include "Rfc3339.h"

#include <QTimeZone>

namespace core {

namespace {

class TimestampScanner
{
public:
    explicit TimestampScanner(QStringView text) : m_text(text) { }

    bool atEnd() const { return m_pos == m_text.size(); }
    char16_t peek() const { return atEnd() ? 0 : m_text[m_pos].unicode(); }

    // All or nothing: the position and `out` change only when all `count` characters are ASCII
    // digits.
    bool digits(int count, int &out)
    {
        if (m_pos + count > m_text.size())
            return false;
        int value = 0;
        for (int i = 0; i < count; ++i) {
            const char16_t c = m_text[m_pos + i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            value = value * 10 + (c - u'0');
        }
        m_pos += count;
        out = value;
        return true;
    }

    bool literal(char16_t c)
    {
        // peek() gives 0 at the end, so without atEnd() a search for a NUL character would match
        // there and step past the text.
        if (peek() != c || atEnd())
            return false;
        ++m_pos;
        return true;
    }

    bool oneOf(char16_t a, char16_t b) { return literal(a) || literal(b); }

    // Reads one or more digits; returns the first three as milliseconds.
    bool fraction(int &milliseconds)
    {
        int count = 0;
        milliseconds = 0;
        while (!atEnd() && peek() >= u'0' && peek() <= u'9') {
            // Later digits are consumed but not added, which also keeps a long fraction from
            // overflowing the int.
            if (count < 3)
                milliseconds = milliseconds * 10 + (peek() - u'0');
            ++count;
            ++m_pos;
        }
        // Pads short fractions: ".5" reads 5 with count 1, then two rounds make it 500. ".123987"
        // stays 123.
        for (int i = count; i < 3; ++i)
            milliseconds *= 10;
        return count > 0;
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

} // namespace

std::optional<QDateTime> parseRfc3339(QStringView text, FractionalSeconds fraction)
{
    TimestampScanner s(text);
    int year, month, day, hour, minute, second;
    if (!s.digits(4, year) || !s.literal(u'-') || !s.digits(2, month) || !s.literal(u'-') || !s.digits(2, day))
        return std::nullopt;
    if (!s.oneOf(u'T', u't'))
        return std::nullopt;
    if (!s.digits(2, hour) || !s.literal(u':') || !s.digits(2, minute) || !s.literal(u':') || !s.digits(2, second))
        return std::nullopt;

    int milliseconds = 0;
    const bool hasFraction = s.literal(u'.');
    if (hasFraction && !s.fraction(milliseconds))
        return std::nullopt;
    if (hasFraction && fraction == FractionalSeconds::Forbidden)
        return std::nullopt;
    if (!hasFraction && fraction == FractionalSeconds::Required)
        return std::nullopt;

    int offsetSeconds = 0;
    if (!s.oneOf(u'Z', u'z')) {
        // Taken before oneOf() moves past it, because the sign is needed again once the offset's
        // digits are read.
        const char16_t sign = s.peek();
        if (!s.oneOf(u'+', u'-'))
            return std::nullopt;
        int offsetHour, offsetMinute;
        if (!s.digits(2, offsetHour) || !s.literal(u':') || !s.digits(2, offsetMinute))
            return std::nullopt;
        if (offsetHour > 23 || offsetMinute > 59)
            return std::nullopt;
        offsetSeconds = (offsetHour * 60 + offsetMinute) * 60 * (sign == u'-' ? -1 : 1);
    }
    // Trailing characters, even a blank, make the whole text invalid.
    if (!s.atEnd())
        return std::nullopt;

    if (month < 1 || month > 12 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    // Qt's proleptic calendar has no year 0; ISO year 0000 is Qt's year -1.
    const QDate date(year == 0 ? -1 : year, month, 1);
    // The date stands on the first of the month so that it is valid whatever the day, and
    // daysInMonth() can then judge the day: 29 passes for February 2024 but not for February 2023.
    if (!date.isValid() || day < 1 || day > date.daysInMonth())
        return std::nullopt;

    const bool leapSecond = second == 60;
    // QTime has no second 60, so a leap second is built as 59 and gets its missing second below.
    QDateTime result(
        QDate(date.year(), month, day), QTime(hour, minute, leapSecond ? 59 : second, milliseconds), QTimeZone::utc());
    if (!result.isValid())
        return std::nullopt;
    // Local time is ahead of UTC for a positive offset, hence the minus: 08:30 at "+02:00" has
    // offset 7200 and becomes 06:30 UTC. 23:59:60Z becomes 00:00:00 on the next day.
    result = result.addSecs(-offsetSeconds + (leapSecond ? 1 : 0));
    return result;
}

QString formatRfc3339(const QDateTime &time, FractionalSeconds fraction)
{
    const QDateTime utc = time.toUTC();
    const QDate date = utc.date();
    const QTime clock = utc.time();
    // Reverses the year shift made in parsing: Qt's year -1 is written as 0000.
    const int year = date.year() < 0 ? date.year() + 1 : date.year();
    QString text = QStringLiteral("%1-%2-%3T%4:%5:%6")
                       .arg(year, 4, 10, QLatin1Char('0'))
                       .arg(date.month(), 2, 10, QLatin1Char('0'))
                       .arg(date.day(), 2, 10, QLatin1Char('0'))
                       .arg(clock.hour(), 2, 10, QLatin1Char('0'))
                       .arg(clock.minute(), 2, 10, QLatin1Char('0'))
                       .arg(clock.second(), 2, 10, QLatin1Char('0'));
    // Optional writes no fraction, just like Forbidden, so any milliseconds are dropped.
    if (fraction == FractionalSeconds::Required)
        text += QStringLiteral(".%1").arg(clock.msec(), 3, 10, QLatin1Char('0'));
    text += QLatin1Char('Z');
    return text;
}

} // namespace core
