/*
 * Checks how a Retry-After value becomes a number of seconds to wait. Numbers and HTTP dates both
 * go through parseRetryAfterValue with one fixed current time, so date results are exact, and
 * unreadable text gives no value. The last test goes through parseRetryAfter, which first has to
 * find the header in a reply.
 */
#include "catalogue/RetryAfter.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <clocale>

using namespace catalogue;

namespace {

// 1 March 2025 is a Saturday, as the dates below say; 08:30:02 on that day is 2 seconds away.
const QDateTime now(QDate(2025, 3, 1), QTime(8, 30), QTimeZone::utc());

} // namespace

TEST(RetryAfter, NumbersAreReadWholeInTheCLocale)
{
    // A process locale with a decimal comma must not change how "1.5" reads.
    const char *previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // 0x1.8p1 is 1.5 times 2, so 3. The "-0" case accepts either zero, since -0.0 equals 0.0.
    const std::pair<const char *, std::optional<double>> cases[] = {
        {"120", 120.0}, {"1.5", 1.5}, {"  2 \r\n", 2.0}, {"+3", 3.0}, {"0x10", 16.0}, {"0x1.8p1", 3.0}, {"1e1", 10.0},
        {"-0", 0.0}, {".5", 0.5}, {"-5", std::nullopt}, {"-0.1", std::nullopt}, {"inf", std::nullopt},
        {"Infinity", std::nullopt}, {"nan", std::nullopt}, {"1e999", std::nullopt}, {"1,5", std::nullopt},
        {"1.5s", std::nullopt}, {"5 5", std::nullopt}, {"", std::nullopt}, {"soon", std::nullopt},
        {"\xd9\xa3", std::nullopt}, // an Arabic-Indic digit three
    };
    for (const auto &[text, seconds] : cases)
        EXPECT_EQ(parseRetryAfterValue(QString::fromUtf8(text), now), seconds) << text;
    // Null means the locale is not installed and nothing was changed, so there is nothing to
    // reset.
    if (previous)
        std::setlocale(LC_NUMERIC, "C");
}

TEST(RetryAfter, HttpDatesGiveTheSecondsUntilThen)
{
    // A moment already past gives 0, not a negative wait.
    const std::pair<const char *, std::optional<double>> cases[] = {
        {"Sat, 01 Mar 2025 08:30:02 GMT", 2.0},
        {"Saturday, 01-Mar-25 08:31:00 GMT", 60.0},
        {"Sat Mar  1 08:30:10 2025", 10.0},
        {"Sat, 01 Mar 2025 08:30:00 GMT", 0.0},
        {"Fri, 28 Feb 2025 08:30:00 GMT", 0.0},
        {"Sat, 01 Mar 2025 08:30:02 PST", std::nullopt},
        {"2025-03-01T08:30:02Z", std::nullopt},
    };
    for (const auto &[text, seconds] : cases)
        EXPECT_EQ(parseRetryAfterValue(QString::fromUtf8(text), now), seconds) << text;
}

TEST(RetryAfter, HeaderNameIgnoresCase)
{
    core::HttpResponse reply;
    EXPECT_EQ(parseRetryAfter(reply, now), std::nullopt);
    reply.headers.append(core::HttpHeader("retry-AFTER", "7"));
    EXPECT_EQ(parseRetryAfter(reply, now), 7.0);
}
