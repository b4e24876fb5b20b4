/*
 * Checks how CitationValidator cleans the markers of an answer: tokens the source pack does not
 * hold are dropped, ranges are narrowed and rewritten, and the remaining tokens become a sorted
 * citation list. Most tests build a pack, run validate and compare the text, the removal count and
 * the citations together, since one pass yields all three. Further tests call the building blocks
 * directly: tidyText for spacing, parsePageToken for page tokens and numbers for figures in prose.
 * The last suite fixes the code spans in which bracketed text is not read as a marker.
 */
#include "ai/grounding/CitationValidator.h"

#include "CitationTestPacks.h"
#include "ai/grounding/AnswerCode.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace ai::grounding;
using citationtest::pack;

namespace {

// Keeps the order of the list, so comparing the result also checks how the citations are sorted.
QStringList markersOf(const QList<Citation> &citations)
{
    QStringList markers;
    for (const Citation &citation : citations)
        markers.append(citation.marker);
    return markers;
}

struct MarkerCase
{
    const char *name;
    // Markers only. pack() gives each chunk its locator and a filler text, which is enough because
    // these cases rate nothing.
    QList<QString> chunks;
    QString answer;
    QString text;
    // Counts tokens, not pages: "[p1-9]" against pages 3, 4, 5 and 7 loses five pages but counts
    // 1, while "[p1, p2]" with neither page sent counts 2.
    qint64 removed;
    QStringList citations;
};

void PrintTo(const MarkerCase &c, std::ostream *out)
{
    *out << c.name;
}

class MarkerCheck : public ::testing::TestWithParam<MarkerCase>
{
};

TEST_P(MarkerCheck, KeepsOnlyWhatThePackHolds)
{
    const MarkerCase &c = GetParam();
    const SourcePack sources = pack(c.chunks);
    // With Support::Skip no claim is compared with page text, so each citation has to stay
    // Unchecked below.
    const CitationValidator::Checked checked
        = CitationValidator::validate(c.answer, &sources, CitationValidator::Support::Skip);
    EXPECT_EQ(checked.text, c.text);
    EXPECT_EQ(checked.removedCount, c.removed);
    EXPECT_EQ(markersOf(checked.citations), c.citations);
    for (const Citation &citation : checked.citations) {
        EXPECT_EQ(citation.strength, CitationStrength::Unchecked);
        EXPECT_FALSE(citation.native);
        EXPECT_FALSE(citation.snippet);
    }
}

const QList<QString> p3p4note {u"p3"_qs, u"p4"_qs, u"note"_qs};

INSTANTIATE_TEST_SUITE_P(Markers, MarkerCheck,
    ::testing::Values(MarkerCase {"unsent page dropped", p3p4note, u"See [p3, p9]."_qs, u"See [p3]."_qs, 1, {u"p3"_qs}},
        MarkerCase {
            "range narrowed with en dash", {u"p3"_qs, u"p4"_qs}, u"[p2\u20134]"_qs, u"[p3-4]"_qs, 1, {u"p3-4"_qs}},
        MarkerCase {
            "range in canonical form", {u"p3"_qs, u"p4"_qs}, u"[p3 \u2013 p4]"_qs, u"[p3-4]"_qs, 0, {u"p3-4"_qs}},
        MarkerCase {"no-break spaces around the dash", {u"p3"_qs, u"p4"_qs}, u"[p3\u00a0-\u00a04]"_qs, u"[p3-4]"_qs, 0,
            {u"p3-4"_qs}},
        MarkerCase {"reversed range", {u"p3"_qs, u"p4"_qs}, u"[p4-3]"_qs, u"[p3-4]"_qs, 0, {u"p3-4"_qs}},
        // Pages apart are cited apart: no token spans the unsent page 4.
        MarkerCase {"gap splits a range", {u"p3"_qs, u"p5"_qs}, u"[p3-5]"_qs, u"[p3, p5]"_qs, 1, {u"p3"_qs, u"p5"_qs}},
        MarkerCase {"runs of consecutive pages", {u"p7"_qs, u"p3"_qs, u"p4"_qs, u"p5"_qs}, u"[p1-9]"_qs,
            u"[p3-5, p7]"_qs, 1, {u"p3-5"_qs, u"p7"_qs}},
        MarkerCase {"space inside brackets is no marker", {u"p3"_qs}, u"[p 3] [ p3] [p3 ] [P3]"_qs,
            u"[p 3] [ p3] [p3 ] [P3]"_qs, 0, {}},
        MarkerCase {"removed marker leaves no space before the stop", {u"p7"_qs}, u"The limit is 5 [p12]."_qs,
            u"The limit is 5."_qs, 1, {}},
        MarkerCase {"every token of a marker counts", {u"p5"_qs}, u"[p1, p2]"_qs, u""_qs, 2, {}},
        MarkerCase {"same marker twice, one citation", {u"p3"_qs}, u"A [p3, p3]. B [p3]."_qs, u"A [p3, p3]. B [p3]."_qs,
            0, {u"p3"_qs}},
        // Tokens are trimmed of blanks only: the line break stays and the token names nothing.
        MarkerCase {"line break after a comma", {u"p1"_qs, u"p2"_qs}, u"[p1,\np2]"_qs, u"[p1]"_qs, 1, {u"p1"_qs}},
        MarkerCase {"citation order", {u"p2"_qs, u"p3"_qs, u"p4"_qs, u"p12"_qs, u"note"_qs, u"c1"_qs},
            u"[p12] [note] [p2-4] [c1]"_qs, u"[p12] [note] [p2-4] [c1]"_qs, 0,
            {u"p2-4"_qs, u"p12"_qs, u"c1"_qs, u"note"_qs}},
        MarkerCase {"other tokens by exact marker", {u"code1"_qs, u"t1:05"_qs, u"c7"_qs},
            u"[code1, code2] [t1:05] [t1:06, c7]"_qs, u"[code1] [t1:05] [c7]"_qs, 2,
            {u"c7"_qs, u"code1"_qs, u"t1:05"_qs}},
        MarkerCase {"page number too long to read", {u"p3"_qs}, u"A [p99999999999999999999] b"_qs, u"A b"_qs, 1, {}},
        MarkerCase {"range far past the pack", {u"p3"_qs}, u"[p1-999999999999]"_qs, u"[p3]"_qs, 1, {u"p3"_qs}},
        MarkerCase {"largest page numbers", {u"p3"_qs}, u"[p0-9223372036854775807]"_qs, u"[p3]"_qs, 1, {u"p3"_qs}},
        MarkerCase {"no markers", p3p4note, u"Plain text, [brackets] and  spaces ."_qs,
            u"Plain text, [brackets] and  spaces ."_qs, 0, {}}));

TEST(CitationValidator, RangeCitationPointsAtItsPagesWithTheFirstPagesReference)
{
    SourcePack sources = pack({u"p3"_qs, u"p4"_qs, u"p9"_qs});
    // Only the first chunk gets a version, so the comparison fails if the range took its reference
    // from page 4.
    sources.chunks[0].ref.serverVersion = u"v3"_qs;
    const auto checked = CitationValidator::validate(u"[p3-4] [p9]"_qs, &sources, CitationValidator::Support::Skip);
    ASSERT_EQ(checked.citations.size(), 2);
    SourceRef expected = sources.chunks[0].ref;
    // The range keeps the first page's reference except for the locator, which spans both pages.
    expected.locator = SourceLocator::pageRange(3, 4);
    EXPECT_EQ(checked.citations[0].ref, expected);
    EXPECT_EQ(checked.citations[1].ref, sources.chunks[2].ref);
    EXPECT_EQ(checked.citations[0].locationLabel(), QStringLiteral("pp. 3\u20134"));
}

// A page sent as a selection counts as sent; without a chunk under its page marker the token stays
// in the text but gives no citation.
TEST(CitationValidator, SentPageWithoutPageChunkKeepsItsTokenUncited)
{
    SourcePack sources = pack({u"p3"_qs});
    // The locator puts this chunk on page 6 while its marker is c1. So page 6 counts as sent, but
    // no chunk is called p6.
    sources.chunks.append(citationtest::chunk(u"c1"_qs, u"quoted"_qs, SourceLocator::selection(6, u"hash"_qs)));
    const auto checked = CitationValidator::validate(u"[p6] and [p3-6]"_qs, &sources, CitationValidator::Support::Skip);
    // In "[p3-6]" pages 4 and 5 were not sent, which splits the range and counts as one removal.
    // The plain "[p6]" is untouched.
    EXPECT_EQ(checked.text, u"[p6] and [p3, p6]"_qs);
    EXPECT_EQ(checked.removedCount, 1);
    EXPECT_EQ(markersOf(checked.citations), QStringList {u"p3"_qs});
}

TEST(CitationValidator, WithoutChunksEveryMarkerGoesOnceEach)
{
    const SourcePack empty;
    // A null pack and a pack without chunks have to give the same result. The cast lets both list
    // elements share one pointer type.
    for (const SourcePack *sources : {static_cast<const SourcePack *>(nullptr), &empty}) {
        auto checked = CitationValidator::validate(u"a [p1] b [note] c"_qs, sources, CitationValidator::Support::Rate);
        EXPECT_EQ(checked.text, u"a b c"_qs);
        EXPECT_EQ(checked.removedCount, 2);
        EXPECT_TRUE(checked.citations.isEmpty());
        checked = CitationValidator::validate(u"[p1, p2] x"_qs, sources, CitationValidator::Support::Rate);
        // Without chunks a whole marker counts once, however many tokens it has. With chunks the
        // same "[p1, p2]" would count 2.
        EXPECT_EQ(checked.removedCount, 1);
        checked = CitationValidator::validate(u"no  markers ,here"_qs, sources, CitationValidator::Support::Rate);
        // With no marker removed, the double space and the space before the comma stay as written.
        EXPECT_EQ(checked.text, u"no  markers ,here"_qs);
        EXPECT_EQ(checked.removedCount, 0);
    }
}

// Bracketed text in code is code: it is neither checked nor cited, and tidying never reaches into
// code, not even into the spacing of a code block next to a removed marker.
TEST(CitationValidator, CodeStaysAsWritten)
{
    const SourcePack sources = pack({u"p1"_qs});
    // The three removals are the p9 after "not", the one after "then" and the one after the lone
    // backtick, which opens no code because nothing closes it. The p9 in double backticks and the
    // one in the fenced block stay.
    const QString answer = u"Index with `a[p1]` or ``b[p9] ,  c``, not [p9] .\n"
                           "```python\n"
                           "x  =  arr[p9]  ,  y\n"
                           "    return y[p1]\n"
                           "```\n"
                           "Done [p1] , then [p9] ; and `unclosed [p9]"_qs;
    const auto checked = CitationValidator::validate(answer, &sources, CitationValidator::Support::Skip);
    EXPECT_EQ(checked.text,
        u"Index with `a[p1]` or ``b[p9] ,  c``, not.\n"
        "```python\n"
        "x  =  arr[p9]  ,  y\n"
        "    return y[p1]\n"
        "```\n"
        "Done [p1] , then; and `unclosed "_qs);
    EXPECT_EQ(checked.removedCount, 3);
    // This citation comes from "Done [p1]" alone; the p1 tokens inside code give none.
    EXPECT_EQ(markersOf(checked.citations), QStringList {u"p1"_qs});
}

// Only the spacing a removed marker leaves is tidied; the answer's own spacing stays.
TEST(CitationValidator, TidiesOnlyWhereAMarkerWent)
{
    const SourcePack sources = pack({u"p1"_qs});
    const auto checked = CitationValidator::validate(
        u"Keep  this ,  and\tthis [p9]  here [p1] ,\n[p8]\tend [p7]:"_qs, &sources, CitationValidator::Support::Skip);
    // Removing p9 joins the blanks on both sides into one, and removing p7 closes the gap before
    // the colon. After p8 the tab stays, as it is a single blank at the start of a line. The space
    // before the comma after the kept p1 is left alone.
    EXPECT_EQ(checked.text, u"Keep  this ,  and\tthis here [p1] ,\n\tend:"_qs);
    EXPECT_EQ(checked.removedCount, 3);
}

TEST(CitationValidator, TidyTextAppliesBothRulesOutsideCode)
{
    // Runs of two or more blanks become one space, even with a tab among them, and a space before
    // a comma or semicolon goes. A single tab stays, also before a full stop, and so does the
    // space before the question mark.
    EXPECT_EQ(CitationValidator::tidyText(u"a  b \t c ,d  ;e\tf\t.g ?"_qs), u"a b c,d;e\tf\t.g ?"_qs);
    EXPECT_EQ(
        CitationValidator::tidyText(u"x  ,\n```\n  a  ,\n```\n`b  ,`  ."_qs), u"x,\n```\n  a  ,\n```\n`b  ,`."_qs);
}

struct PageTokenCase
{
    QString token;
    // Smaller page first, both ends included; a single page has the same number twice. Empty means
    // the token names no page.
    std::optional<std::pair<qint64, qint64>> pages;
};

TEST(CitationValidator, ParsesPageTokens)
{
    using Pages = std::pair<qint64, qint64>;
    // "p9-4" is turned round to 4 and 9. An unreadable end, as in "p3-x", leaves the first page
    // alone, while an unreadable first number gives nothing. Only ASCII digits name a page, so the
    // Arabic-Indic digits in the last case are refused.
    const QList<PageTokenCase> cases {{u"p7"_qs, Pages {7, 7}}, {u"p3\u2013p5"_qs, Pages {3, 5}},
        {u"p9-4"_qs, Pages {4, 9}}, {u"p5-p7"_qs, Pages {5, 7}}, {u"p3 \u2013 5"_qs, Pages {3, 5}},
        {u"p3\u00a0-\u20035"_qs, Pages {3, 5}}, {u"p3-x"_qs, Pages {3, 3}}, {u"note"_qs, std::nullopt},
        {u"p"_qs, std::nullopt}, {u"c3"_qs, std::nullopt}, {u"p99999999999999999999"_qs, std::nullopt},
        {u"p\u0664\u0662"_qs, std::nullopt}};
    for (const PageTokenCase &c : cases) {
        SCOPED_TRACE(c.token.toStdString());
        EXPECT_EQ(CitationValidator::parsePageToken(c.token), c.pages);
    }
}

TEST(CitationValidator, NumbersOfTwoCharactersOrMoreAsWritten)
{
    // The lone 7 is skipped. "v1.2.3" gives 1.2 and leaves a single 3, which is skipped too. 3.5
    // and 3.50 stay apart because they are compared as text, and digits of other scripts count
    // here, unlike in page tokens.
    EXPECT_EQ(CitationValidator::numbers(u"7 days, 12 percent in 2023, 3.5 or 3.50; v1.2.3 and \u0664\u0662"_qs),
        (QStringList {u"12"_qs, u"2023"_qs, u"3.5"_qs, u"3.50"_qs, u"1.2"_qs, u"\u0664\u0662"_qs}));
}

} // namespace

namespace {

// Code as the answer renderer shows it: the stretches marked by {{ and }} in each case.
TEST(AnswerCodeSpans, FindsFencesAndInlineCodeAsTheRendererDoes)
{
    // Spans are offsets with the end left out: "`b`" fills positions 2 to 4 and gives {2, 5}. A
    // run of two backticks is closed only by another run of two, so the single one inside it is
    // content. A fenced span starts at the indent of its opening line and ends right after the
    // closing backticks, before the "  z".
    const QList<std::pair<QString, QList<TextSpan>>> cases {
        {u"a `b` c ``d ` e`` f"_qs, {{2, 5}, {8, 17}}},
        // An inline span may cross a line break but not a blank line; unpaired runs are text.
        {u"`a\nb` `c\n\nd`"_qs, {{0, 5}}},
        {u"x\n  ```py\ny [p1]\n```  z\nw"_qs, {{2, 20}}},
        // A fence left open is text, and inline code is read in it.
        {u"```\n`a` [p1]"_qs, {{4, 7}}},
        {u"no code"_qs, {}},
    };
    for (const auto &[text, spans] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(codeSpans(text), spans);
    }
}

} // namespace
