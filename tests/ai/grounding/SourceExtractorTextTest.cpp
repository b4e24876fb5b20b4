// The extractor's text rules on their own: normalisation, grading and the repeated-line count.

#include "ai/grounding/SourceExtractor.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace {

using ai::grounding::ExtractionQuality;
using ai::grounding::SourceExtractor;

// Checks the three pure text steps of the extractor without a PDF: tidying a page, grading it, and
// finding lines that repeat across pages. They are static functions of their input, so the cases
// share no state and can run in any order. Most are tables of small inputs on both sides of a
// limit, and the last case sends one very large page through all three steps.
QString repeatedText(const QString &piece, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

struct NormalizeCase
{
    const char *name;
    QString input;
    QString expected;
};

TEST(SourceExtractorTextTest, NormalizeFollowsItsStepsInOrder)
{
    // Some results depend on the order of the steps. Line ends are unified and accents composed
    // before hyphens are joined, so "exam-", CR LF, "ple" joins and the composed é counts as a
    // lowercase letter. Runs of line feeds are shortened before lines are trimmed: in "a\n \n \nb"
    // the blanks keep the feeds apart, and trimming then leaves two empty lines. U+2029 inside the
    // text is not a line feed here and stays.
    const QList<NormalizeCase> cases {
        {"hyphen between lowercase letters joins", u"the exam-\nple"_qs, u"the example"_qs},
        {"hyphen after CR LF joins", u"exam-\r\nple"_qs, u"example"_qs},
        {"hyphen before a capital stays", u"Grade A-\nB"_qs, u"Grade A-\nB"_qs},
        {"hyphen after a capital stays", u"A-\nb"_qs, u"A-\nb"_qs},
        {"QtPdf's line-end hyphen joins", u"exam\uFFFE\r\nple"_qs, u"example"_qs},
        {"QtPdf's line-end hyphen stays a hyphen elsewhere", u"Grade A\uFFFE\r\nB"_qs, u"Grade A-\nB"_qs},
        {"QtPdf's joined lines split again", u"exam\uFFFEple, Cell\uFFFEWall, A\uFFFEb"_qs,
            u"example, Cell-\nWall, A-\nb"_qs},
        {"QtPdf's hyphen at the very end", u"end\uFFFE"_qs, u"end-"_qs},
        {"decomposed accents compose", u"e\u0301cole"_qs, u"\u00E9cole"_qs},
        {"a composed letter joins a hyphen", u"caf\u0065\u0301-\nbar"_qs, u"caf\u00E9bar"_qs},
        {"lone CR is a line feed", u"a\rb"_qs, u"a\nb"_qs},
        {"spaces, tabs and no-break spaces collapse", u"a \t\u00A0 b"_qs, u"a b"_qs},
        {"other spaces stay inside a line", u"a\u2003\u2003b"_qs, u"a\u2003\u2003b"_qs},
        {"at most one empty line", u"a\n\n\n\n\nb"_qs, u"a\n\nb"_qs},
        {"lines of blanks can leave two empty lines", u"a\n \n \nb"_qs, u"a\n\n\nb"_qs},
        {"every line is trimmed", u"  a  \n\u2003b\u2003"_qs, u"a\nb"_qs},
        {"line breaks trimmed at the ends only", u"\n\u2028 a\u2029b \u2028\n"_qs, u"a\u2029b"_qs},
        {"empty", QString(), QString()},
    };
    for (const NormalizeCase &c : cases)
        EXPECT_EQ(SourceExtractor::normalize(c.input), c.expected) << c.name;
}

struct QualityCase
{
    const char *name;
    QString text;
    bool hasImages;
    ExtractionQuality expected;
};

TEST(SourceExtractorTextTest, QualityCountsUnicodeScalarsThatAreNotBlank)
{
    // One character stored as two UTF-16 units. Counting units would see 30 in fifteen of them and
    // wrongly pass the limit of 16.
    const QString astral = QString::fromUcs4(U"\U0001D400");
    // With fewer than 16 non-blank characters a page is empty, picture or not. Bad characters
    // still count towards that total: 10 letters and 6 private use characters make 16. The bad
    // share must be above 30 percent to matter: 6 of 20 is exactly 30 and good, 7 of 20 is 35 and
    // sparse. U+F8FF is the last character of the private use block, and U+F900 lies just after
    // it.
    const QList<QualityCase> cases {
        {"15 characters is empty", repeatedText(u"a"_qs, 15), false, ExtractionQuality::Empty},
        {"blanks and line breaks are not counted", repeatedText(u"a \n\t\u2003"_qs, 15), false,
            ExtractionQuality::Empty},
        {"16 characters is good", repeatedText(u"a"_qs, 16), false, ExtractionQuality::Good},
        {"15 astral scalars are empty (30 UTF-16 units)", repeatedText(astral, 15), false, ExtractionQuality::Empty},
        {"16 astral scalars are good", repeatedText(astral, 16), false, ExtractionQuality::Good},
        {"16 characters with images are sparse", repeatedText(u"a"_qs, 16), true, ExtractionQuality::Sparse},
        {"119 characters with images are sparse", repeatedText(u"a"_qs, 119), true, ExtractionQuality::Sparse},
        {"120 characters with images are good", repeatedText(u"a"_qs, 120), true, ExtractionQuality::Good},
        {"30 percent replacement characters is good", repeatedText(u"a"_qs, 14) + repeatedText(u"\uFFFD"_qs, 6), false,
            ExtractionQuality::Good},
        {"more than 30 percent replacement characters is sparse",
            repeatedText(u"a"_qs, 13) + repeatedText(u"\uFFFD"_qs, 7), false, ExtractionQuality::Sparse},
        {"private use counts as bad", repeatedText(u"a"_qs, 10) + repeatedText(u"\uE000\uF8FF"_qs, 3), false,
            ExtractionQuality::Sparse},
        {"outside the private use block is fine", repeatedText(u"a"_qs, 10) + repeatedText(u"\uF900"_qs, 6), false,
            ExtractionQuality::Good},
    };
    for (const QualityCase &c : cases)
        EXPECT_EQ(SourceExtractor::quality(c.text, c.hasImages), c.expected) << c.name;
}

TEST(SourceExtractorTextTest, RepeatedLinesNeedMoreThanSixTenthsOfTheSample)
{
    auto pages = [](int count, const std::function<QStringList(int)> &lines) {
        QStringList texts;
        for (int page = 1; page <= count; ++page)
            texts << lines(page).join(u"\r\n"_qs);
        return texts;
    };
    // 5 pages: 4 of them is enough, 3 is not.
    const QStringList five = pages(5, [](int page) {
        QStringList lines {u"Body %1"_qs.arg(page)};
        if (page <= 4)
            lines << u"Header on four"_qs;
        if (page <= 3)
            lines << u"Footer on three"_qs;
        return lines;
    });
    EXPECT_EQ(SourceExtractor::repeatedLinesIn(five), QSet<QString> {u"Header on four"_qs});

    // 10 pages: 7 of them.
    const QStringList ten = pages(10, [](int page) {
        // Pages 8 to 10 are empty but still count in the sample. The limit is 0.6 * 10 = 6, so six
        // pages are not enough; without the empty pages it would be 4.2, and "Six" would be
        // dropped too.
        QStringList lines;
        if (page <= 7)
            lines << u"Seven"_qs;
        if (page <= 6)
            lines << u"Six"_qs;
        return lines;
    });
    EXPECT_EQ(SourceExtractor::repeatedLinesIn(ten), QSet<QString> {u"Seven"_qs});

    // Never fewer than 3 pages, even in a short sample.
    EXPECT_EQ(SourceExtractor::repeatedLinesIn({u"x"_qs, u"x"_qs}), QSet<QString>());
    // Six tenths of 3 is 1.8, so the share alone would accept a line on two pages; the minimum of
    // three decides in samples this small.
    EXPECT_EQ(SourceExtractor::repeatedLinesIn({u"x"_qs, u"x"_qs, u"x"_qs}), QSet<QString> {u"x"_qs});
}

TEST(SourceExtractorTextTest, RepeatedLinesCountPiecesOncePerPageAndShortOnly)
{
    // Length is counted in characters as read, an e with its accent being one. A piece of 80 is
    // too long to be a header and one of 79 is not, although it takes 158 UTF-16 units.
    const QString long80 = repeatedText(u"e\u0301"_qs, 80); // 80 characters, 160 UTF-16 units
    const QString long79 = repeatedText(u"e\u0301"_qs, 79);
    QStringList texts;
    for (int page = 1; page <= 5; ++page) {
        QStringList lines {long80, long79, u"  trimmed piece \t"_qs, u" \u2003 "_qs, u"Body %1"_qs.arg(page)};
        // Counting occurrences would give 6 of 5 pages and pass the limit; counting pages gives 3,
        // which does not.
        if (page <= 3) // twice on each of three pages is still three pages
            lines << u"Twice"_qs << u"Twice"_qs;
        // Every line break of the text layer splits, and empty pieces are dropped.
        texts << lines.join(page % 2 ? u"\r\n"_qs : u"\u2028\n\n"_qs);
    }
    EXPECT_EQ(SourceExtractor::repeatedLinesIn(texts), (QSet<QString> {long79, u"trimmed piece"_qs}));
}

TEST(SourceExtractorTextTest, AMegabyteOfTextIsTidiedAndCounted)
{
    // One page of a megabyte: long lines, each broken with a hyphen, a third of them private use.
    const QString line = repeatedText(u"ab \uE000 "_qs, 1000) + u"exam-"_qs;
    QStringList lines;
    while (lines.size() * line.size() < (1 << 20))
        lines << line;
    const QString page = lines.join(u"\r\nple "_qs);
    const QString tidied = SourceExtractor::normalize(page);
    EXPECT_FALSE(tidied.contains(u'\n'));
    // Each break between two lines turns "exam-" and "ple" into "example". The last line has
    // nothing after its hyphen, hence one fewer than the lines.
    EXPECT_EQ(tidied.count(u"example"_qs), lines.size() - 1);
    EXPECT_EQ(SourceExtractor::quality(tidied, false), ExtractionQuality::Sparse);
    // The same page five times would repeat each line, but at several thousand characters they are
    // all too long to count.
    EXPECT_EQ(SourceExtractor::repeatedLinesIn(QStringList(5, page)), QSet<QString>());
}

} // namespace
