/*
 * Checks the token estimate and its display text against tables and independent calculations. The
 * estimate counts Unicode scalars, at 1.6 tokens for a CJK scalar and 0.25 for any other, and
 * rounds the sum up once at the end. The tables pin the edges of the CJK ranges and the rounding,
 * while the loops compare many counts with integer arithmetic and with the C library's own
 * formatting.
 */
#include "ai/grounding/TokenEstimate.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

using namespace ai::grounding;

namespace {

// Scalars beyond U+FFFF become surrogate pairs in the QString, so its length can exceed the number
// of scalars that the estimate must count.
QString scalars(std::u32string_view text)
{
    return QString::fromUcs4(text.data(), qsizetype(text.size()));
}

// Zero times gives an empty string, which the mixed counts below use. A negative count would turn
// into a huge size.
QString repeated(char32_t scalar, int times)
{
    return scalars(std::u32string(size_t(times), scalar));
}

} // namespace

TEST(TokenEstimateTest, WeighsCjkScalarsAgainstAllOthers)
{
    const struct
    {
        const char *name;
        QString text;
        // Worked by hand from the weights: three ideographs and three letters make 4.8 + 0.75 =
        // 5.55, so 6. Five ideographs make exactly 8, where a rounding error just above the sum
        // would give 9.
        int tokens;
    } cases[] = {
        {"empty", QString(), 0},
        {"four letters", QStringLiteral("abcd"), 1},
        {"five letters", QStringLiteral("abcde"), 2},
        {"one space", QStringLiteral(" "), 1},
        {"one ideograph", repeated(U'\u4E00', 1), 2},
        {"two ideographs", repeated(U'\u4E00', 2), 4},
        {"three ideographs", repeated(U'\u4E00', 3), 5},
        {"five ideographs", repeated(U'\u4E00', 5), 8},
        {"ten ideographs", repeated(U'\u4E00', 10), 16},
        {"three Hangul syllables", scalars(U"\uD55C\uAD6D\uC5B4"), 5},
        {"four Hiragana", scalars(U"\u3072\u3089\u304C\u306A"), 7},
        {"three ideographs, three letters", scalars(U"\u5B66\u4E60\u673Aabc"), 6},
        {"ideographic space is other", scalars(U"\u3000"), 1},
        {"full-width letter is other", scalars(U"\uFF21"), 1},
        {"last kana", repeated(U'\u30FF', 1), 2},
        {"after the kana", repeated(U'\u3100', 1), 1},
        {"first kana", repeated(U'\u3040', 1), 2},
        {"CJK punctuation before the kana", repeated(U'\u303F', 1), 1},
        {"extension A bounds", scalars(U"\u3400\u4DBF"), 4},
        {"Hangul bounds", scalars(U"\uAC00\uD7AF"), 4},
        {"after the Hangul syllables", repeated(U'\uD7B0', 1), 1},
        {"compatibility ideographs bounds", scalars(U"\uF900\uFAFF"), 4},
        {"extension B bounds", scalars(U"\U00020000\U0002A6DF"), 4},
        {"after extension B", repeated(U'\U0002A6E0', 1), 1},
        {"e and a combining accent", scalars(U"e\u0301"), 1},
        {"precomposed e acute", scalars(U"\u00E9"), 1},
        {"five precomposed letters", repeated(U'\u00E9', 5), 2},
        {"flag is two scalars", scalars(U"\U0001F1EB\U0001F1F7"), 1},
        {"nine scalars of a flag and letters", scalars(U"\U0001F1EB\U0001F1F7abcdefg"), 3},
        {"lone surrogate counts once", QString(QChar(0xD800)), 1},
        {"line break", QStringLiteral("\n"), 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(estimateTokens(c.text), c.tokens) << c.name;
}

TEST(TokenEstimateTest, LargeCountsStayExactUnderTheSum)
{
    // 1.6 and 0.25 are not exact in binary; the sum must still land on ⌈(32c + 5o) / 20⌉.
    for (int cjk : {0, 1, 7, 99, 1000, 12345})
        for (int other : {0, 1, 3, 4, 17, 4000}) {
            const QString text = repeated(U'\u4E00', cjk) + QString(other, u'x');
            // Scaling both weights by 20 keeps the reference in integers, and adding 19 before
            // dividing rounds up. For 7 CJK and 3 others, (224 + 15 + 19) / 20 gives 12, the
            // ceiling of 11.95.
            const qint64 exact = (32 * qint64(cjk) + 5 * qint64(other) + 19) / 20;
            EXPECT_EQ(estimateTokens(text), exact) << cjk << " CJK, " << other << " other";
        }
}

// Below 1000 the count is shown whole. From there on the double nearest to the quotient decides:
// 1.25 is exact, so the tie goes to the even digit, 1.2, while 1.35 is stored slightly high and
// gives 1.4.
TEST(TokenEstimateTest, FormatsThousandsWithOneDecimalRoundedAsTheCLibraryDoes)
{
    const struct
    {
        qint64 tokens;
        const char16_t *text;
    } cases[] = {
        {0, u"\u2248 0"},
        {7, u"\u2248 7"},
        {999, u"\u2248 999"},
        {1000, u"\u2248 1.0k"},
        {1049, u"\u2248 1.0k"},
        {1050, u"\u2248 1.1k"},
        {1250, u"\u2248 1.2k"},
        {1350, u"\u2248 1.4k"},
        {12345, u"\u2248 12.3k"},
        {999949, u"\u2248 999.9k"},
        {1000000, u"\u2248 1000.0k"},
        {2147483647, u"\u2248 2147483.6k"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatTokenEstimate(c.tokens), QString::fromUtf16(c.text)) << c.tokens;
}

TEST(TokenEstimateTest, ThousandsAgreeWithTheCLibraryEverywhere)
{
    // Every count up to 100,000 and a spread of larger ones against glibc's "%.1f" (the halves
    // such as 1250, 1350 or 2250 are where a decimal rounding would differ).
    std::vector<qint64> counts;
    for (qint64 n = 1000; n <= 100000; ++n)
        counts.push_back(n);
    // Grows by about half each step, so a few dozen values reach past the 32-bit range.
    for (qint64 n = 100001; n < 4'000'000'000; n = n * 3 / 2 + 7)
        counts.push_back(n);
    // The reference runs in the C locale; ours must not depend on the locale at all.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // Makes snprintf write a point as the decimal separator. The previous name was copied into a
    // string because a later setlocale call may overwrite the returned buffer.
    std::setlocale(LC_NUMERIC, "C");
    int differing = 0;
    for (const qint64 n : counts) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.1fk", double(n) / 1000.0);
        const QString wanted = QStringLiteral("\u2248 ") + QString::fromLatin1(expected);
        // Counts each mismatch but reports only the first four, so a systematic error does not
        // flood the log; the total is checked at the end.
        if (formatTokenEstimate(n) != wanted && ++differing < 5)
            ADD_FAILURE() << n << ": " << formatTokenEstimate(n).toStdString() << " instead of " << expected;
    }
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(differing, 0);
}
