// The formula finder of AI answers: the currency-safe rule, code spans, escapes, and the one-walk
// finder checked against a literal reading of the rules on random texts.

#include "core/Graphemes.h"
#include "rendering/AIMath.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using rendering::AIMath::Segment;
using Kind = rendering::AIMath::Segment::Kind;

namespace {

// The three builders below leave the third member of Segment empty, so an expected list in the
// table is written by kind and text alone.
Segment text(const char *t)
{
    return {Kind::Text, QString::fromUtf8(t), {}};
}
Segment inl(const char *t)
{
    return {Kind::Inline, QString::fromUtf8(t), {}};
}
Segment display(const char *t)
{
    return {Kind::Display, QString::fromUtf8(t), {}};
}

struct SegmentCase
{
    const char *input;
    QList<Segment> expected;
};

class SegmentCases : public ::testing::TestWithParam<SegmentCase>
{
};

// Prints each segment as its kind's enum number and its quoted text, so a failed comparison shows
// where the split went wrong, spaces at the edges included.
std::string describe(const QList<Segment> &segments)
{
    std::string out;
    for (const Segment &s : segments)
        out += std::to_string(int(s.kind)) + ":'" + s.text.toStdString() + "' ";
    return out;
}

TEST_P(SegmentCases, SplitAsTheRulesSay)
{
    const SegmentCase &c = GetParam();
    const QList<Segment> found = rendering::AIMath::segments(QString::fromUtf8(c.input));
    EXPECT_EQ(found, c.expected) << c.input << " -> " << describe(found);
}

// Each row pins one rule. In "costs $5 and $10 today" the second dollar follows a space, so it
// cannot close; in "$a$5 no" the closing candidate stands before a digit. "$x$$y$" gives two
// formulas, because the first dollar is followed by "x" and its closer is taken before the pair
// "$$" is ever looked at. Escapes keep their backslash in the text.
INSTANTIATE_TEST_SUITE_P(Rules, SegmentCases,
    ::testing::Values(SegmentCase {"costs $5 and $10 today", {text("costs $5 and $10 today")}},
        SegmentCase {"area $x^2$ here", {text("area "), inl("x^2"), text(" here")}},
        SegmentCase {"$ x$ opens nothing", {text("$ x$ opens nothing")}}, SegmentCase {"$a $ no", {text("$a $ no")}},
        SegmentCase {"$a$5 no", {text("$a$5 no")}}, SegmentCase {"`$x$` code", {text("`$x$` code")}},
        SegmentCase {"``a`$x$``", {text("``a`$x$``")}}, SegmentCase {"`open $x$", {text("`open "), inl("x")}},
        SegmentCase {"\\$5 and \\$6", {text("\\$5 and \\$6")}},
        SegmentCase {"\\( a+b \\) in", {inl("a+b"), text(" in")}},
        SegmentCase {"see \\[ x \\] end", {text("see "), display("x"), text(" end")}},
        SegmentCase {"$$ x $$", {display("x")}}, SegmentCase {"$$$$", {text("$$$$")}},
        SegmentCase {"a $$ b", {text("a $$ b")}}, SegmentCase {"$a\\$b$", {inl("a\\$b")}},
        SegmentCase {"$x$$y$", {inl("x"), inl("y")}}, SegmentCase {"\\(", {text("\\(")}},
        SegmentCase {"end\\", {text("end\\")}}, SegmentCase {"$a*b*c$ *d*", {inl("a*b*c"), text(" *d*")}},
        SegmentCase {"\\`$x$`", {text("\\`"), inl("x"), text("`")}}));

// The rules read literally: every unclosed opener searches to the end of the text.
struct Reference
{
    // One entry per grapheme, not per code unit. A dollar with a combining accent is therefore an
    // entry of its own that does not equal "$" and cannot act as a delimiter.
    QStringList c; // characters
    QList<Segment> out;
    // Text not yet emitted. It grows across code spans, escapes and failed openers, so
    // neighbouring pieces come out as one Text segment.
    QString buffer;

    // False past the end, so callers may look ahead without a bounds check.
    bool is(qsizetype i, const char *s) const { return i < c.size() && c[i] == QLatin1StringView(s); }
    // Returns the index where the delimiter starts, at or after start. The delimiter needs at
    // least one entry, since its first one is read here.
    std::optional<qsizetype> find(const QStringList &delimiter, qsizetype start) const
    {
        qsizetype i = start;
        while (i + delimiter.size() <= c.size()) {
            // An escaped character cannot begin a closer, so both entries are skipped. A delimiter
            // that itself starts with a backslash is exempt, or "\\)" could never be found.
            if (c[i] == u"\\" && delimiter[0] != u"\\") {
                i += 2;
                continue;
            }
            if (c.mid(i, delimiter.size()) == delimiter)
                return i;
            ++i;
        }
        return std::nullopt;
    }
    // Must be called with start of at least 1, just after the opening dollar, because the loop
    // reads the entry before i. As the first entry may not be a dollar, a formula found here is
    // never empty.
    std::optional<qsizetype> inlineCloser(qsizetype start) const
    {
        const auto space = [](const QString &s) { return QChar::isSpace(core::firstScalar(s)); };
        if (start >= c.size() || space(c[start]) || c[start] == u"$")
            return std::nullopt;
        for (qsizetype i = start; i < c.size();) {
            // In "$a\$b$" the scan jumps from the backslash at 2 to "b" at 4 and closes at 5,
            // which leaves a\$b as the formula.
            if (c[i] == u"\\") {
                i += 2;
                continue;
            }
            if (c[i] == u"$" && !space(c[i - 1]) && !(i + 1 < c.size() && QChar::isNumber(core::firstScalar(c[i + 1]))))
                return i;
            ++i;
        }
        return std::nullopt;
    }
    // The range is half-open: the entry at to is left out.
    QString join(qsizetype from, qsizetype to) const { return c.mid(from, to - from).join(QString()); }
    void flush()
    {
        if (!buffer.isEmpty())
            out.append({Kind::Text, buffer, {}});
        buffer.clear();
    }
    // Appends to the struct's own fields without clearing them first, so one Reference serves for
    // one text.
    QList<Segment> run(const QString &text)
    {
        core::GraphemeWalker walker(text);
        for (qsizetype i = 0; i < walker.count(); ++i)
            c.append(walker.at(i).toString());
        qsizetype i = 0;
        while (i < c.size()) {
            if (c[i] == u"`") {
                qsizetype n = 0;
                while (is(i + n, "`"))
                    ++n;
                // A code span needs a closer as long as its opener. The span goes to the buffer
                // with its backticks, so dollars inside it are never examined.
                if (const auto k = find(QStringList(n, QStringLiteral("`")), i + n)) {
                    buffer += join(i, *k + n);
                    i = *k + n;
                } else {
                    // The whole unclosed run is passed over; stepping by one would let its tail
                    // open a shorter span.
                    buffer += join(i, i + n);
                    i += n;
                }
            } else if (c[i] == u"\\" && i + 1 < c.size()) {
                if (c[i + 1] == u"(" || c[i + 1] == u"[") {
                    const QStringList closer {
                        QStringLiteral("\\"), c[i + 1] == u"(" ? QStringLiteral(")") : QStringLiteral("]")};
                    if (const auto k = find(closer, i + 2)) {
                        flush();
                        // Spaces inside these delimiters are allowed and trimmed, while the
                        // single-dollar form below refuses them at either edge.
                        out.append({c[i + 1] == u"(" ? Kind::Inline : Kind::Display, join(i + 2, *k).trimmed(), {}});
                        i = *k + 2;
                        continue;
                    }
                }
                // The pair moves on together, so an escaped dollar or backtick cannot open
                // anything on the next turn.
                buffer += join(i, i + 2);
                i += 2;
            } else if (c[i] == u"$" && is(i + 1, "$")) {
                const auto k = find({QStringLiteral("$"), QStringLiteral("$")}, i + 2);
                // The content must be non-empty: for "$$$$" the closer is found at 2, which equals
                // i + 2, so the first pair becomes text.
                if (k && *k > i + 2) {
                    flush();
                    out.append({Kind::Display, join(i + 2, *k).trimmed(), {}});
                    i = *k + 2;
                } else {
                    buffer += QStringLiteral("$$");
                    i += 2;
                }
            } else if (c[i] == u"$") {
                if (const auto k = inlineCloser(i + 1)) {
                    flush();
                    out.append({Kind::Inline, join(i + 1, *k), {}});
                    i = *k + 1;
                } else {
                    buffer += c[i];
                    ++i;
                }
            } else {
                buffer += c[i];
                ++i;
            }
        }
        flush();
        return out;
    }
};

TEST(AIMathSegments, OneWalkAgreesWithTheRulesReadLiterally)
{
    // The dollar is listed twice to make formulas likelier, and the accented dollar checks that
    // both finders split by grapheme.
    const QStringList alphabet {QStringLiteral("$"), QStringLiteral("$"), QStringLiteral("`"), QStringLiteral("\\"),
        QStringLiteral("("), QStringLiteral(")"), QStringLiteral("["), QStringLiteral("]"), QStringLiteral(" "),
        QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("\n"), QStringLiteral("$\u0301")};
    // The fixed seed repeats the same texts on each run, so a failure can be reproduced.
    QRandomGenerator random(20261216);
    for (int round = 0; round < 4000; ++round) {
        QString input;
        const int length = int(random.bounded(1, 40));
        for (int i = 0; i < length; ++i)
            input += alphabet[int(random.bounded(alphabet.size()))];
        Reference reference;
        const QList<Segment> expected = reference.run(input);
        const QList<Segment> found = rendering::AIMath::segments(input);
        ASSERT_EQ(found, expected) << "input: " << input.toStdString() << "\n got " << describe(found) << "\n want "
                                   << describe(expected);
    }
}

// Every unclosed opener used to search to the end of the text, so this text took minutes; one walk
// finishes it at once, with each "$" kept as text.
TEST(AIMathSegments, UnclosedOpenersDoNotRescanTheText)
{
    // No formula can close here: each later dollar follows a space and no "\\)" appears. The
    // double backticks do pair up, but code spans stay text, so a single segment is expected.
    QString hostile;
    while (hostile.size() < 1'200'000)
        hostile += QStringLiteral("$a \\( `` ");
    const QList<Segment> found = rendering::AIMath::segments(hostile);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].text, hostile);
}

TEST(AIMathSegments, ContainsMathAndWrappedDisplay)
{
    using namespace rendering::AIMath;
    EXPECT_FALSE(containsMath(QStringLiteral("costs $5 and $10")));
    EXPECT_TRUE(containsMath(QStringLiteral("so $x$")));
    // Rows with "&" are wrapped as aligned, and rows with only line breaks as gathered. Text that
    // brings its own environment, or has no break, must come back unchanged.
    EXPECT_EQ(wrappedDisplay(QStringLiteral("a &= b \\\\ c &= d")),
        QStringLiteral("\\begin{aligned}a &= b \\\\ c &= d\\end{aligned}"));
    EXPECT_EQ(wrappedDisplay(QStringLiteral("a \\\\ b")), QStringLiteral("\\begin{gathered}a \\\\ b\\end{gathered}"));
    EXPECT_EQ(wrappedDisplay(QStringLiteral("\\begin{cases}a\\\\b\\end{cases}")),
        QStringLiteral("\\begin{cases}a\\\\b\\end{cases}"));
    EXPECT_EQ(wrappedDisplay(QStringLiteral("x^2")), QStringLiteral("x^2"));
}

} // namespace
