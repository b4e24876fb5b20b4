#include "citations/ReadableCitations.h"

#include <gtest/gtest.h>

namespace {

struct CitationCase
{
    const char16_t *input;
    const char16_t *expected;
};

class ReadableCitationsTable : public ::testing::TestWithParam<CitationCase>
{
};

TEST_P(ReadableCitationsTable, RewritesMarkersInPlace)
{
    const CitationCase &c = GetParam();
    EXPECT_EQ(citations::readableCitations(QString::fromUtf16(c.input)), QString::fromUtf16(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Markers, ReadableCitationsTable,
    ::testing::Values(CitationCase {u"See [p3, p5-7, note].", u"See (p. 3; pp. 5\u20137; your note)."},
        CitationCase {u"[p7-5]", u"(pp. 5\u20137)"}, CitationCase {u"[p5-5]", u"(p. 5)"},
        CitationCase {u"[p5\u2013p9]", u"(pp. 5\u20139)"},
        CitationCase {u"[p5 - p9 ,  note]", u"(pp. 5\u20139; your note)"},
        // Any blank may stand around the dash and the commas, a no-break or em space too.
        CitationCase {u"[p5\u00a0-\u2003p9,\u00a0note]", u"(pp. 5\u20139; your note)"},
        CitationCase {u"[code2, c4, t1:05]", u"(code2; c4; t1:05)"},
        CitationCase {u"Two[p1]and[p2]", u"Two(p. 1)and(p. 2)"},
        // Not markers: other words in brackets, upper-case tokens, a time with four hour digits.
        CitationCase {u"[see p3]", u"[see p3]"}, CitationCase {u"[P3]", u"[P3]"},
        CitationCase {u"[t1234:05]", u"[t1234:05]"}, CitationCase {u"[]", u"[]"},
        CitationCase {u"no markers at all", u"no markers at all"}, CitationCase {u"[p03]", u"(p. 3)"}));

// A page number of any length never crashes: too long to read, it stays as written.
TEST(ReadableCitations, HugePageNumbersStayAsWritten)
{
    const QString digits(5000, u'9');
    EXPECT_EQ(citations::readableCitations(u"[p" + digits + u"]"), u"(p" + digits + u")");
    EXPECT_EQ(citations::readableCitations(QStringLiteral("[p99999999999999999999-3]")),
        QStringLiteral("(p99999999999999999999-3)"));
    EXPECT_EQ(citations::readableCitations(QStringLiteral("[p9223372036854775807]")),
        QStringLiteral("(p. 9223372036854775807)"));
    // A readable first page with an unreadable second one is a single page.
    EXPECT_EQ(citations::readableCitations(QStringLiteral("[p4-99999999999999999999]")), QStringLiteral("(p. 4)"));
}

TEST(PageToken, ReadsPagesInOrder)
{
    EXPECT_EQ(citations::parsePageToken(u"p5-p7"), (std::pair<qint64, qint64> {5, 7}));
    EXPECT_EQ(citations::parsePageToken(u"p9-2"), (std::pair<qint64, qint64> {2, 9}));
    EXPECT_FALSE(citations::parsePageToken(u"note"));
    EXPECT_FALSE(citations::parsePageToken(u"p"));
    EXPECT_FALSE(citations::parsePageToken(u"p-"));
    EXPECT_FALSE(citations::parsePageToken(u"px"));
}

} // namespace
