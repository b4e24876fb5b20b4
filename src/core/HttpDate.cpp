/*
 * Reads the three HTTP date forms into UTC times and writes the preferred one. Parsing tries one
 * form after another, each with a fresh Scanner that moves left to right over the text, and the
 * first form to match the whole text wins. The form parsers only split the text into numbers; they
 * pass these to make(), which checks the ranges and builds the result. Text that fits no form, or
 * has an impossible date or time, gives std::nullopt.
 */
#include "HttpDate.h"

#include <QTimeZone>

#include <array>

namespace core {

namespace {

// Monday comes first to match QDate::dayOfWeek(), which counts from 1 for Monday; the formatter
// subtracts 1 to index this table.
constexpr std::array<const char16_t *, 7> shortDays = {u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun"};
constexpr std::array<const char16_t *, 7> longDays = {u"Monday", u"Tuesday", u"Wednesday", u"Thursday",
                                                      u"Friday", u"Saturday", u"Sunday"};
constexpr std::array<const char16_t *, 12> months = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                     u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

// A cursor over the text. A failed literal() or word() leaves the position alone, which lets a
// caller test for optional text, but digits() and time() may already have moved it.
class Scanner
{
public:
    explicit Scanner(QStringView text) : m_text(text) {}

    bool atEnd() const { return m_pos == m_text.size(); }

    bool literal(QStringView word)
    {
        if (m_text.mid(m_pos).startsWith(word, Qt::CaseInsensitive)) {
            m_pos += word.size();
            return true;
        }
        return false;
    }

    // Index of the word from `table` at the position; longest match wins so that "Monday" is not
    // mistaken for "Mon".
    template <size_t N>
    int word(const std::array<const char16_t *, N> &table)
    {
        int best = -1;
        qsizetype bestLength = 0;
        for (size_t i = 0; i < N; ++i) {
            const QStringView candidate(table[i]);
            if (candidate.size() > bestLength && m_text.mid(m_pos).startsWith(candidate, Qt::CaseInsensitive)) {
                best = int(i);
                bestLength = candidate.size();
            }
        }
        m_pos += bestLength;
        return best;
    }

    // Stops at maxCount even if more digits follow; the caller's next literal() or atEnd() then
    // rejects the surplus. With at most four digits asked for, the value can't overflow.
    bool digits(int minCount, int maxCount, int &out)
    {
        int count = 0;
        int value = 0;
        while (count < maxCount && m_pos < m_text.size() && m_text[m_pos] >= u'0' && m_text[m_pos] <= u'9') {
            value = value * 10 + (m_text[m_pos].unicode() - u'0');
            ++m_pos;
            ++count;
        }
        out = value;
        return count >= minCount;
    }

    bool time(int &hour, int &minute, int &second)
    {
        return digits(2, 2, hour) && literal(u":") && digits(2, 2, minute) && literal(u":") && digits(2, 2, second);
    }

    bool zone() { return literal(u"GMT") || literal(u"UTC"); }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

// Takes a month from 1 to 12, whereas the tables give 0 to 11, so callers add 1. The day is
// checked against the length of that month in that year: 29 February passes in 2024 and fails in
// 2023.
std::optional<QDateTime> make(int year, int month, int day, int hour, int minute, int second)
{
    if (month < 1 || month > 12 || hour > 23 || minute > 59 || second > 60 || year < 1)
        return std::nullopt;
    const QDate date(year, month, 1);
    if (!date.isValid() || day < 1 || day > date.daysInMonth())
        return std::nullopt;
    // QTime has no second 60, so a leap second is built as 59 and moved on by one: 23:59:60
    // becomes 00:00:00 of the next day.
    const bool leap = second == 60;
    QDateTime result(QDate(year, month, day), QTime(hour, minute, leap ? 59 : second), QTimeZone::utc());
    return leap ? result.addSecs(1) : result;
}

// A full day name such as "Sunday" fails here, because "Sun" matches and ", " does not follow; the
// text is then left to rfc850().
std::optional<QDateTime> imfFixdate(QStringView text)
{
    Scanner s(text);
    int day, year, hour, minute, second;
    if (s.word(shortDays) < 0 || !s.literal(u", ") || !s.digits(1, 2, day) || !s.literal(u" "))
        return std::nullopt;
    const int month = s.word(months);
    if (month < 0 || !s.literal(u" ") || !s.digits(4, 4, year) || !s.literal(u" ") || !s.time(hour, minute, second)
        || !s.literal(u" ") || !s.zone() || !s.atEnd())
        return std::nullopt;
    return make(year, month + 1, day, hour, minute, second);
}

std::optional<QDateTime> rfc850(QStringView text, const QDateTime &now)
{
    Scanner s(text);
    int day, shortYear, hour, minute, second;
    if (s.word(longDays) < 0 || !s.literal(u", ") || !s.digits(1, 2, day) || !s.literal(u"-"))
        return std::nullopt;
    const int month = s.word(months);
    if (month < 0 || !s.literal(u"-") || !s.digits(2, 2, shortYear) || !s.literal(u" ")
        || !s.time(hour, minute, second) || !s.literal(u" ") || !s.zone() || !s.atEnd())
        return std::nullopt;
    // Puts the two digits into the current century, then steps back 100 years if that lies too far
    // ahead. With now in 2024, 94 gives 2094, which is past 2074, so 1994; 74 gives 2074 and
    // stays.
    const int nowYear = now.toUTC().date().year();
    int year = nowYear - nowYear % 100 + shortYear;
    if (year > nowYear + 50)
        year -= 100;
    return make(year, month + 1, day, hour, minute, second);
}

std::optional<QDateTime> asctime(QStringView text)
{
    Scanner s(text);
    int day, year, hour, minute, second;
    if (s.word(shortDays) < 0 || !s.literal(u" "))
        return std::nullopt;
    const int month = s.word(months);
    if (month < 0 || !s.literal(u" "))
        return std::nullopt;
    // The result is ignored on purpose: before a two-digit day there is no second space, and the
    // position stays put.
    s.literal(u" "); // a one-digit day is padded with a space
    if (!s.digits(1, 2, day) || !s.literal(u" ") || !s.time(hour, minute, second) || !s.literal(u" ")
        || !s.digits(4, 4, year) || !s.atEnd())
        return std::nullopt;
    return make(year, month + 1, day, hour, minute, second);
}

} // namespace

std::optional<QDateTime> parseHttpDate(QStringView text, const QDateTime &now)
{
    if (auto date = imfFixdate(text))
        return date;
    if (auto date = rfc850(text, now))
        return date;
    return asctime(text);
}

// Converts to UTC first, since the text always says GMT. The time must be valid, as its weekday
// and month index the tables. Names come from those tables, so the user's locale has no effect,
// and day and year are padded with zeros to the fixed width that imfFixdate() reads back.
QString formatHttpDate(const QDateTime &time)
{
    const QDateTime utc = time.toUTC();
    const QDate date = utc.date();
    return QStringLiteral("%1, %2 %3 %4 %5 GMT")
        .arg(QStringView(shortDays[date.dayOfWeek() - 1]))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(QStringView(months[date.month() - 1]))
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(utc.time().toString(QStringLiteral("HH:mm:ss")));
}

} // namespace core
