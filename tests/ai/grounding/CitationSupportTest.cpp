/*
 * Checks how claims in an answer are weighed against the text they cite, and how native citation
 * reports are matched to a source pack. Each test builds a small pack, passes an answer or a list
 * of reports to CitationValidator and compares the markers, strengths and snippets that come back.
 * The rating table puts each claim to both supportStrength and validate, so the two have to agree.
 * The native tests also pass an ordered marker list, because a reported document index is a
 * position in that list.
 */
#include "CitationTestPacks.h"
#include "ai/grounding/CitationValidator.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace ai::grounding;
using citationtest::pack;

namespace {

// The table relies on the exact words and on 12 being here. Changing them can turn a Supported
// case into a Weak one.
const QString kRevenuePage = u"In 2023 the company reported that revenue grew by 12 percent, driven by exports."_qs;
// Holds no digits, so a claim can match this page by its words only.
const QString kCostPage = u"Operating costs fell sharply after the plant closed."_qs;

struct SupportCase
{
    const char *name;
    QString answer;
    // Written without brackets, and for a range in the form validate gives it, such as "p2-3".
    // Otherwise the loop in the test finds no citation to compare.
    QString marker;
    CitationStrength strength;
};

// GoogleTest finds this overload by argument-dependent lookup and shows the case name on failure
// instead of the raw bytes of the struct.
void PrintTo(const SupportCase &c, std::ostream *out)
{
    *out << c.name;
}

class SupportRating : public ::testing::TestWithParam<SupportCase>
{
};

// Page 2 tells of revenue, page 3 of costs, page 5 has no text.
TEST_P(SupportRating, JudgesTheSentencesThatCarryTheMarker)
{
    const SupportCase &c = GetParam();
    const SourcePack sources = pack({{u"p2"_qs, kRevenuePage}, {u"p3"_qs, kCostPage}, {u"p5"_qs, QString()},
        {u"note"_qs, u"My note on exports and revenue."_qs}});
    EXPECT_EQ(CitationValidator::supportStrength(c.marker, c.answer, sources), c.strength);
    const auto checked = CitationValidator::validate(c.answer, &sources, CitationValidator::Support::Rate);
    // A citation is compared only if its marker is the one under test. An answer that cites
    // nothing, as in "no sentence carries it", passes here on the direct rating above alone.
    for (const Citation &citation : checked.citations) {
        if (citation.marker == c.marker) {
            EXPECT_EQ(citation.strength, c.strength);
        }
    }
}

// The number cases share no telling word with page 2: "Sales were up 12 points overall" is
// Supported through 12 alone, and with 7 in its place it drops to Weak. In "Revenue grew. [p2]"
// the words before the stop would match, but the marker belongs to the empty stretch after it, so
// the result is Weak.
INSTANTIATE_TEST_SUITE_P(Claims, SupportRating,
    ::testing::Values(
        SupportCase {"shared words", u"Revenue grew thanks to exports [p2]."_qs, u"p2"_qs, CitationStrength::Supported},
        SupportCase {"shared number of two digits", u"Sales were up 12 points overall [p2]."_qs, u"p2"_qs,
            CitationStrength::Supported},
        SupportCase {
            "single digit is no number", u"Sales were up 7 points overall [p2]."_qs, u"p2"_qs, CitationStrength::Weak},
        SupportCase {"marker after the stop judges what follows", u"Nothing here. [p3] Costs fell."_qs, u"p3"_qs,
            CitationStrength::Supported},
        SupportCase {"marker after the stop, other topic", u"Costs fell. [p2] Weather was mild."_qs, u"p2"_qs,
            CitationStrength::Weak},
        SupportCase {"marker at the paragraph's end", u"Revenue grew. [p2]"_qs, u"p2"_qs, CitationStrength::Weak},
        SupportCase {"another sentence carries it", u"Revenue grew. [p2]\nExports drove revenue [p2]."_qs, u"p2"_qs,
            CitationStrength::Supported},
        // The decimal point ends a sentence: "5 percent" is left, and 5 is a single digit.
        SupportCase {"decimal point splits", u"Growth was 3.5 percent [p3]."_qs, u"p3"_qs, CitationStrength::Weak},
        SupportCase {"range takes every cited page", u"Costs fell while revenue grew [p2-3]."_qs, u"p2-3"_qs,
            CitationStrength::Supported},
        SupportCase {"empty page text", u"Anything at all [p5]."_qs, u"p5"_qs, CitationStrength::Unchecked},
        SupportCase {"no sentence carries it", u"Revenue grew."_qs, u"p2"_qs, CitationStrength::Unchecked},
        SupportCase {"other markers by their chunk", u"Exports lifted revenue [note]."_qs, u"note"_qs,
            CitationStrength::Supported}));

// A marker is a claim's only when a marker of the sentence holds it as a whole token: "p1" is not
// in "[p12]", and "note" not in the word "footnote".
TEST(CitationSupport, ClaimSentencesNeedTheMarkerAsAToken)
{
    // Sentences end here at a full stop, an exclamation mark, a line break and a question mark, so
    // one answer covers each kind of end.
    const QString answer
        = u"Alpha beta [p12]. Gamma [p1, p3]! A footnote says so [p3]\nDelta [note]? Code `x[p1]` only."_qs;
    // The marker is taken out and the blanks around it stay, hence " Gamma ". The p1 inside
    // backticks is code and adds no second claim.
    EXPECT_EQ(CitationValidator::claimSentences(u"p1"_qs, answer), QStringList {u" Gamma "_qs});
    EXPECT_EQ(CitationValidator::claimSentences(u"p12"_qs, answer), QStringList {u"Alpha beta "_qs});
    EXPECT_EQ(
        CitationValidator::claimSentences(u"p3"_qs, answer), (QStringList {u" Gamma "_qs, u" A footnote says so "_qs}));
    EXPECT_EQ(CitationValidator::claimSentences(u"note"_qs, answer), QStringList {u"Delta "_qs});
    EXPECT_TRUE(CitationValidator::claimSentences(u"p9"_qs, answer).isEmpty());
}

// Only the sentence that cites the page is compared with it, not a neighbour that happens to
// contain the marker's letters.
TEST(CitationSupport, SubstringOfAnotherMarkerIsNoClaim)
{
    // The cost claim cites p12, which holds the revenue text. If "p1" were matched inside "[p12]",
    // that claim would be compared with the cost page and p1 would come out Supported.
    const SourcePack sources = pack({{u"p1"_qs, kCostPage}, {u"p12"_qs, kRevenuePage}});
    const auto checked
        = CitationValidator::validate(u"Costs fell sharply after the plant closed [p12]. Weather was mild [p1]."_qs,
            &sources, CitationValidator::Support::Rate);
    ASSERT_EQ(checked.citations.size(), 2);
    // Citations come in page order, not in the order of the answer, so p1 is first although p12 is
    // cited first.
    EXPECT_EQ(checked.citations[0].marker, u"p1"_qs);
    EXPECT_EQ(checked.citations[0].strength, CitationStrength::Weak);
    EXPECT_EQ(checked.citations[1].strength, CitationStrength::Weak);
}

// A range over pages far apart is rated by the pages it keeps, found in the pack.
TEST(CitationSupport, WideRangeIsRatedFromThePack)
{
    const SourcePack sources = pack({{u"p2"_qs, kRevenuePage}, {u"p900"_qs, kCostPage}});
    EXPECT_EQ(CitationValidator::supportStrength(u"p1-999999999999"_qs, u"Costs fell [p1-999999999999]."_qs, sources),
        CitationStrength::Supported);
    const auto checked
        = CitationValidator::validate(u"Costs fell [p1-999999999999]."_qs, &sources, CitationValidator::Support::Rate);
    // Pages 2 and 900 are not neighbours, so the range becomes two tokens and two citations. Both
    // are rated on the same sentence, and only page 900 speaks of costs.
    EXPECT_EQ(checked.text, u"Costs fell [p2, p900]."_qs);
    ASSERT_EQ(checked.citations.size(), 2);
    EXPECT_EQ(checked.citations[0].strength, CitationStrength::Weak);
    EXPECT_EQ(checked.citations[1].strength, CitationStrength::Supported);
}

ai::NativeCitation native(std::optional<qint64> index, std::optional<QString> title, std::optional<QString> text)
{
    ai::NativeCitation citation;
    citation.documentIndex = index;
    citation.documentTitle = std::move(title);
    citation.citedText = std::move(text);
    return citation;
}

TEST(NativeCitations, FindTheirMarkerByIndexThenTitle)
{
    const SourcePack sources = pack({u"p4"_qs, u"p5"_qs, u"note"_qs});
    const QStringList markers {u"p4"_qs, u"p5"_qs};
    // Index 1 picks p5 and index 0 picks p4. Index 5 lies past the two markers, so the title's
    // [note] decides. The reports with no marker, with nothing to go by, or with p9, which the
    // pack lacks, are dropped.
    const auto citations = CitationValidator::nativeCitations(
        {native(1, std::nullopt, u"quoted"_qs), native(5, u"Notes [note]"_qs, std::nullopt),
            native(std::nullopt, u"Deck without marker"_qs, u"x"_qs), native(std::nullopt, std::nullopt, u"y"_qs),
            native(0, std::nullopt, std::nullopt), native(std::nullopt, u"Page [p9]"_qs, u"z"_qs)},
        &sources, markers);
    ASSERT_EQ(citations.size(), 3);
    EXPECT_EQ(citations[0].marker, u"p4"_qs);
    EXPECT_EQ(citations[1].marker, u"p5"_qs);
    EXPECT_EQ(citations[1].snippet, u"quoted"_qs);
    EXPECT_EQ(citations[1].ref, sources.chunks[1].ref);
    EXPECT_EQ(citations[2].marker, u"note"_qs);
    EXPECT_FALSE(citations[2].snippet);
    for (const Citation &citation : citations) {
        EXPECT_TRUE(citation.native);
        EXPECT_EQ(citation.strength, CitationStrength::Supported);
    }
    // Without a pack a valid index still yields nothing, as there is no chunk to refer to.
    EXPECT_TRUE(CitationValidator::nativeCitations({native(0, std::nullopt, u"q"_qs)}, nullptr, markers).isEmpty());
}

// The snippet is cut at 400 user-perceived characters, and a later report of a marker wins.
TEST(NativeCitations, SnippetOf400CharactersAndLaterReportWins)
{
    const SourcePack sources = pack({u"p4"_qs});
    QString long_;
    // Each piece is an e with a combining accent: two UTF-16 units but one perceived character.
    // The text is thus 1000 characters in 2000 units.
    for (int i = 0; i < 1000; ++i)
        long_ += u"e\u0301"_qs;
    const auto citations = CitationValidator::nativeCitations(
        {native(0, std::nullopt, u"first"_qs), native(0, std::nullopt, long_)}, &sources, {u"p4"_qs});
    ASSERT_EQ(citations.size(), 1);
    // 400 characters of two units make 800. A cut counted in units would stop at 400 and fail
    // here.
    EXPECT_EQ(citations[0].snippet, long_.left(800));
}

} // namespace
