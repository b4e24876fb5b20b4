// Page selection: the current page first, then the best-matching pages while they fit the budget,
// twelve at most, in page order.

#include "ai/grounding/ContextBuilder.h"
#include "ai/grounding/LocalRetriever.h"
#include "ai/grounding/TokenEstimate.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using ai::grounding::PageExtract;
namespace ContextBuilder = ai::grounding::ContextBuilder;

// A page estimating to `tokens` tokens (four characters each), mentioning the query word
// `mentions` times (0: not at all).
PageExtract selectionPage(int page, int tokens, int mentions = 1)
{
    QString text;
    for (int i = 0; i < mentions; ++i)
        text += QStringLiteral("mitosis ");
    const QString filler = QStringLiteral("ab cd ");
    while (text.size() < tokens * 4)
        text += filler;
    text.truncate(tokens * 4);
    PageExtract extract;
    extract.pageIndex = page;
    extract.text = text;
    extract.quality = ai::grounding::ExtractionQuality::Good;
    return extract;
}

QList<int> pagesOf(const QList<PageExtract> &extracts)
{
    QList<int> pages;
    for (const PageExtract &extract : extracts)
        pages << extract.pageIndex;
    return pages;
}

// A deck of `count` pages of 100 tokens; the listed pages mention the query word.
QList<PageExtract> deckOf(int count, const QList<int> &matching, int tokens = 100)
{
    QList<PageExtract> extracts;
    for (int page = 1; page <= count; ++page)
        extracts << selectionPage(page, tokens, matching.contains(page) ? 1 : 0);
    return extracts;
}

struct SelectionCase
{
    const char *name;
    QList<PageExtract> extracts;
    std::optional<int> currentPage;
    qint64 budget;
    QList<int> expected;
};

class PageSelection : public testing::TestWithParam<SelectionCase>
{
};

TEST_P(PageSelection, ChoosesPages)
{
    const SelectionCase &c = GetParam();
    EXPECT_EQ(pagesOf(ContextBuilder::selectPages(u"mitosis", c.extracts, c.currentPage, c.budget)), c.expected);
}

QList<PageExtract> withCurrentPageOf(int tokens)
{
    QList<PageExtract> extracts = deckOf(30, {1, 2, 3});
    extracts[4] = selectionPage(5, tokens, 0);
    return extracts;
}

INSTANTIATE_TEST_SUITE_P(Table, PageSelection,
    testing::Values(
        // The current page is taken at its bare estimate, whatever its score and the budget.
        SelectionCase {"CurrentPageOverBudget", withCurrentPageOf(400), 5, 300, {5}},
        // 100 + 6 × 130 = 880; a seventh candidate would make 1010.
        SelectionCase {"ElevenCandidatesFillTheBudget", deckOf(40, {1, 2, 3, 4, 6, 8, 10, 12, 14, 16, 18, 20}), 20,
            1000, {1, 2, 3, 4, 6, 8, 20}},
        SelectionCase {"TwelveAtMost", deckOf(40, {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28}), 3, 1'000'000,
            {2, 3, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22}},
        SelectionCase {"NothingMatchesWithoutCurrentPage", deckOf(10, {}), std::nullopt, 10'000, {}},
        SelectionCase {"NothingMatchesKeepsCurrentPage", deckOf(10, {}), 4, 10'000, {4}},
        SelectionCase {"CurrentPageNotInTheExtracts", deckOf(10, {}), 40, 10'000, {}},
        SelectionCase {"PageOrderOut", deckOf(20, {9, 2, 14}), 7, 10'000, {2, 7, 9, 14}},
        SelectionCase {"NoExtracts", {}, 3, 10'000, {}}),
    [](const testing::TestParamInfo<SelectionCase> &info) { return info.param.name; });

TEST(PageSelectionBudget, PassesOverAnOverflowingCandidateForALaterShorterOne)
{
    // Page 2 mentions the word often and ranks first, but costs 530; page 3 (130) still fits.
    QList<PageExtract> extracts = deckOf(20, {});
    extracts[1] = selectionPage(2, 500, 40);
    extracts[2] = selectionPage(3, 100, 1);
    ai::grounding::LocalRetriever retriever;
    retriever.init(extracts);
    const auto ranked = retriever.rank(u"mitosis");
    ASSERT_EQ(ranked.at(0).page, 2);
    ASSERT_EQ(ranked.at(1).page, 3);

    EXPECT_EQ(pagesOf(ContextBuilder::selectPages(u"mitosis", extracts, std::nullopt, 400)), QList<int>({3}));
    EXPECT_EQ(pagesOf(ContextBuilder::selectPages(u"mitosis", extracts, std::nullopt, 660)), QList<int>({2, 3}));
}

} // namespace
