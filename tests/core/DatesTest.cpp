/*
 * Checks the parsers and formatters for RFC 3339 and HTTP dates against fixed texts. Expected
 * values come from one UTC helper, and a refused text shows as a result that tests false. Tests in
 * which a two-digit year must be resolved pass a fixed `now`, so their outcome does not depend on
 * the day they run.
 */
#include "core/HttpDate.h"
#include "core/Rfc3339.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace core;

namespace {

// The zone is given explicitly because QDateTime otherwise assumes local time, and the expected
// values would then shift with the machine's settings.
QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
}

} // namespace

TEST(Rfc3339, Section58Examples)
{
    struct Case {
        const char16_t *text;
        QDateTime expected;
    };
    // Offsets are subtracted to reach UTC: 16:39:57-08:00 becomes 00:39:57 on the next day, and
    // 12:00:27.87+00:20 becomes 11:40:27.870. QTime has no second 60, so a leap second rolls over
    // into the following minute, here into the new year.
    const Case cases[] = {
        {u"1985-04-12T23:20:50.52Z", utc(1985, 4, 12, 23, 20, 50, 520)},
        {u"1996-12-19T16:39:57-08:00", utc(1996, 12, 20, 0, 39, 57)},
        {u"1990-12-31T23:59:60Z", utc(1991, 1, 1, 0, 0, 0)},
        {u"1990-12-31T15:59:60-08:00", utc(1991, 1, 1, 0, 0, 0)},
        {u"1937-01-01T12:00:27.87+00:20", utc(1937, 1, 1, 11, 40, 27, 870)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseRfc3339(c.text, FractionalSeconds::Optional), c.expected)
            << QString::fromUtf16(c.text).toStdString();
}

TEST(Rfc3339, FractionModes)
{
    EXPECT_TRUE(parseRfc3339(u"2025-03-01T08:30:00Z", FractionalSeconds::Forbidden));
    EXPECT_FALSE(parseRfc3339(u"2025-03-01T08:30:00.000Z", FractionalSeconds::Forbidden));
    EXPECT_TRUE(parseRfc3339(u"2025-03-01T08:30:00.5Z", FractionalSeconds::Required));
    EXPECT_FALSE(parseRfc3339(u"2025-03-01T08:30:00Z", FractionalSeconds::Required));
    // QDateTime holds milliseconds, so nine fraction digits are accepted but only 123 of them
    // survives.
    EXPECT_EQ(parseRfc3339(u"2025-03-01T08:30:00.123456789Z", FractionalSeconds::Required),
              utc(2025, 3, 1, 8, 30, 0, 123));
}

TEST(Rfc3339, RefusesWhatQtIsoDateWouldAccept)
{
    for (const char16_t *bad : {u"2025-03-01", u"2025-03-01 08:30:00Z", u"2025-03-01T08:30:00", u"2025-03-01T08:30Z",
                                u"2025-3-01T08:30:00Z", u"2025-02-29T08:30:00Z", u"2024-13-01T00:00:00Z",
                                u"2024-04-31T00:00:00Z", u"2024-01-01T24:00:00Z", u"2024-01-01T00:60:00Z",
                                u"2024-01-01T00:00:61Z", u"2024-01-01T00:00:00+0200", u"2024-01-01T00:00:00+02",
                                u"2024-01-01T00:00:00.Z", u"2024-01-01T00:00:00,5Z", u" 2024-01-01T00:00:00Z",
                                u"2024-01-01T00:00:00Z ", u"\uff12024-01-01T00:00:00Z", u""}) {
        EXPECT_FALSE(parseRfc3339(bad, FractionalSeconds::Optional)) << QString::fromUtf16(bad).toStdString();
    }
    // Lower-case t and z are valid separators, and 29 February exists in 2024.
    EXPECT_EQ(parseRfc3339(u"2024-02-29t10:00:00z", FractionalSeconds::Forbidden), utc(2024, 2, 29, 10, 0, 0));
}

TEST(Rfc3339, FormatRoundTrips)
{
    const QDateTime t = utc(2025, 3, 1, 8, 30, 0, 45);
    EXPECT_EQ(formatRfc3339(t), QStringLiteral("2025-03-01T08:30:00Z"));
    // The 45 ms must be padded to three digits: written as .45 they would read back as 450 ms.
    EXPECT_EQ(formatRfc3339(t, FractionalSeconds::Required), QStringLiteral("2025-03-01T08:30:00.045Z"));
    EXPECT_EQ(parseRfc3339(formatRfc3339(t, FractionalSeconds::Required), FractionalSeconds::Required), t);
    // The zone lies 7200 seconds, two hours, ahead of UTC, so 10:30 there is written as 08:30Z.
    const QDateTime offset(QDate(2025, 3, 1), QTime(10, 30), QTimeZone(7200));
    EXPECT_EQ(formatRfc3339(offset), QStringLiteral("2025-03-01T08:30:00Z"));
}

TEST(HttpDate, TheThreeForms)
{
    const QDateTime expected = utc(1994, 11, 6, 8, 49, 37);
    // The year 94 is first read as 2094, which is 68 years after this `now` and so falls back to
    // 1994.
    const QDateTime now = utc(2026, 12, 16, 0, 0, 0);
    EXPECT_EQ(parseHttpDate(u"Sun, 06 Nov 1994 08:49:37 GMT", now), expected);
    EXPECT_EQ(parseHttpDate(u"Sunday, 06-Nov-94 08:49:37 GMT", now), expected);
    // This form pads a one-digit day with a second space; the next line has a two-digit day in the
    // same columns.
    EXPECT_EQ(parseHttpDate(u"Sun Nov  6 08:49:37 1994", now), expected);
    EXPECT_EQ(parseHttpDate(u"Sun Nov 16 08:49:37 1994", now), utc(1994, 11, 16, 8, 49, 37));
}

TEST(HttpDate, TwoDigitYearsFollowTheFiftyYearRule)
{
    // The limit is `now` plus fifty years, 16 December 2076. 1 January 2076 lies before it and
    // stays, while 1 January 2077 lies after it and moves back a century. The weekday is not held
    // against the date: 1 January 1977 was a Saturday.
    const QDateTime now = utc(2026, 12, 16, 0, 0, 0);
    EXPECT_EQ(parseHttpDate(u"Tuesday, 01-Jan-30 00:00:00 GMT", now)->date().year(), 2030);
    EXPECT_EQ(parseHttpDate(u"Tuesday, 01-Jan-77 00:00:00 GMT", now)->date().year(), 2077 - 100);
    EXPECT_EQ(parseHttpDate(u"Tuesday, 01-Jan-76 00:00:00 GMT", now)->date().year(), 2076);
}

TEST(HttpDate, RefusesOtherText)
{
    // "120" is a number of seconds as Retry-After may carry it, not a date. The last text mixes
    // the short weekday of one form with the dashed date of another.
    for (const char16_t *bad : {u"", u"120", u"Sun, 06 Nov 1994 08:49:37", u"Sun, 06 Nov 1994 08:49:37 PST",
                                u"Sun, 31 Nov 1994 08:49:37 GMT", u"Sun, 06 Foo 1994 08:49:37 GMT",
                                u"Sun, 06 Nov 1994 8:49:37 GMT", u"Sun 06 Nov 1994 08:49:37 GMT",
                                u"Sun, 06 Nov 1994 08:49:37 GMT trailing", u"Sun, 06-Nov-94 08:49:37 GMT"}) {
        EXPECT_FALSE(parseHttpDate(bad)) << QString::fromUtf16(bad).toStdString();
    }
}

TEST(HttpDate, FormatIsTheImfFixdate)
{
    EXPECT_EQ(formatHttpDate(utc(1994, 11, 6, 8, 49, 37)), QStringLiteral("Sun, 06 Nov 1994 08:49:37 GMT"));
    EXPECT_EQ(parseHttpDate(formatHttpDate(utc(2030, 1, 2, 3, 4, 5))), utc(2030, 1, 2, 3, 4, 5));
}
