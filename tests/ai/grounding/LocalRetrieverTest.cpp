/*
 * Pins how page extracts become a search index and how the pages are ranked for a question. The
 * tests build extracts by hand, index them with init and then read either the counts behind the
 * scores (term counts, lengths, document frequencies) or the ranking itself. A ranking holds the
 * whole deck, with unmatched pages at 0, so the expected orders name those pages too. Expected
 * scores are BM25 sums worked out apart from the code, times a bonus for the current page and its
 * neighbours.
 */
#include "ai/grounding/LocalRetriever.h"

#include <gtest/gtest.h>

using namespace ai::grounding;

namespace {

// The page number is what rank hands back. It is independent of the extract's position in the list
// given to init, which is what termCount and length take.
PageExtract retrieverPage(int page, const QString &text)
{
    PageExtract extract;
    extract.pageIndex = page;
    extract.text = text;
    extract.quality = ExtractionQuality::Good;
    return extract;
}

// Keeps the ranking order and drops the scores, so that a test can compare pages alone.
QList<int> retrieverPages(const QList<LocalRetriever::Scored> &ranked)
{
    QList<int> pages;
    for (const LocalRetriever::Scored &scored : ranked)
        pages.append(scored.page);
    return pages;
}

// Three pages: a slide on binary search, one on sorting, and a blank one. By hand: page 1 has
// the tokens binary search search halv range each step (7) and its title line binary search;
// page 2 sort algorithm merge sort split list (6) and its title line sort algorithm; page 3 none
// (length 1). The average length is 14 / 3.
LocalRetriever tinyDeck()
{
    LocalRetriever retriever;
    retriever.init({
        retrieverPage(1, QStringLiteral("Binary search\nSearch halves the range each step.")),
        retrieverPage(2, QStringLiteral("Sorting algorithms\nMerge sort splits the list.")),
        retrieverPage(3, QString()),
    });
    return retriever;
}

} // namespace

TEST(LocalRetrieverTest, IndexesCountsLengthsAndDocumentFrequencies)
{
    const LocalRetriever retriever = tinyDeck();
    ASSERT_EQ(retriever.documentCount(), 3);
    EXPECT_EQ(retriever.length(0), 7);
    EXPECT_EQ(retriever.length(1), 6);
    EXPECT_EQ(retriever.length(2), 1);
    EXPECT_DOUBLE_EQ(retriever.averageLength(), 14.0 / 3.0);
    // The title line is counted a second time: search stands once in the title and once in the
    // body, so 1 + 1 + 1 = 3, while the length stays 7.
    EXPECT_EQ(retriever.termCount(0, u"search"), 3);
    EXPECT_EQ(retriever.termCount(0, u"binary"), 2);
    EXPECT_EQ(retriever.termCount(0, u"halv"), 1);
    // A stop word is not indexed, although it stands in the page's text.
    EXPECT_EQ(retriever.termCount(0, u"the"), 0);
    // Sorting and sort share one stem: title, body and the title again make 3.
    EXPECT_EQ(retriever.termCount(1, u"sort"), 3);
    EXPECT_EQ(retriever.termCount(1, u"search"), 0);
    EXPECT_EQ(retriever.documentFrequency(u"search"), 1);
    EXPECT_EQ(retriever.documentFrequency(u"nothing"), 0);
    EXPECT_EQ(retriever.k1(), 1.2);
    EXPECT_EQ(retriever.b(), 0.75);
}

TEST(LocalRetrieverTest, RanksWithScoresWorkedOutByHand)
{
    const LocalRetriever retriever = tinyDeck();
    // idf = ln((3 - 1 + 0.5) / 1.5 + 1) for every term here; page 1's length 7 against 14 / 3.
    const double binarySearchSteps = 3.3887875988130243;
    // A term found tf times adds idf * tf * 2.2 / (tf + 1.2 * (0.25 + 0.75 * length / average)).
    // For page 2 the length part is 1.2 * (0.25 + 0.75 * 6 / 4.667) = 1.457, so sort (3 times)
    // gives 1.481 and list (once) 0.895; their sum times the idf 0.981 is 2.331.
    const double sortingListBinary2 = 2.3305661096830512;
    // Only binary matches page 1, twice: 2 * 2.2 / (2 + 1.65) = 1.205, times 0.981 is 1.182.
    const double sortingListBinary1 = 1.1823695104798895;
    const double tolerance = 1e-12;

    const struct
    {
        const char *name;
        QString query;
        // The current page's score is multiplied by 1.3 and that of a direct neighbour by 1.1.
        // Without a value there is no bonus, and a score of 0 stays 0.
        std::optional<int> current;
        QList<int> order;
        QList<double> scores;
    } cases[] = {
        {"three terms on one page", QStringLiteral("binary search steps"), std::nullopt, {1, 2, 3},
            {binarySearchSteps, 0, 0}},
        {"repeats in the question count once", QStringLiteral("Binary? binary search, SEARCH steps step"), std::nullopt,
            {1, 2, 3}, {binarySearchSteps, 0, 0}},
        {"neighbour bonus", QStringLiteral("binary search steps"), 2, {1, 2, 3}, {binarySearchSteps * 1.1, 0, 0}},
        {"current page bonus", QStringLiteral("binary search steps"), 1, {1, 2, 3}, {binarySearchSteps * 1.3, 0, 0}},
        {"far page has none", QStringLiteral("binary search steps"), 3, {1, 2, 3}, {binarySearchSteps, 0, 0}},
        {"two pages", QStringLiteral("sorting list binary"), std::nullopt, {2, 1, 3},
            {sortingListBinary2, sortingListBinary1, 0}},
        {"page 1 beside page 0", QStringLiteral("sorting list binary"), 0, {2, 1, 3},
            {sortingListBinary2, sortingListBinary1 * 1.1, 0}},
        {"stop words only", QStringLiteral("what is the"), 1, {1, 2, 3}, {0, 0, 0}},
        {"punctuation only", QStringLiteral("?!"), std::nullopt, {1, 2, 3}, {0, 0, 0}},
        {"empty question", QString(), std::nullopt, {1, 2, 3}, {0, 0, 0}},
        {"unknown words", QStringLiteral("quantum"), std::nullopt, {1, 2, 3}, {0, 0, 0}},
    };
    for (const auto &c : cases) {
        const QList<LocalRetriever::Scored> ranked = retriever.rank(c.query, c.current);
        EXPECT_EQ(retrieverPages(ranked), c.order) << c.name;
        // Must stop the test on a mismatch, because the loop uses positions in ranked to index
        // c.scores.
        ASSERT_EQ(ranked.size(), c.scores.size()) << c.name;
        for (qsizetype i = 0; i < ranked.size(); ++i)
            EXPECT_NEAR(ranked[i].score, c.scores[i], tolerance) << c.name << " #" << i;
    }
}

// The title is the first line that is not empty. Leading line ends are skipped, but a line of
// blanks already counts as the title and so takes the second count away from the real heading.
TEST(LocalRetrieverTest, TitleLineCountsAgainInTermsButNotInLength)
{
    const struct
    {
        const char *name;
        QString text;
        // Occurrences in the whole text plus those in the title line once more: the line feed case
        // has 2 + 1 = 3.
        int search;
        // Tokens of the text without the repeated title, at least 1. The line feed case has
        // binary, search, where, search and halv, so 5.
        int length;
    } cases[] = {
        {"line feed", QStringLiteral("Binary search\nwhere search halves"), 3, 5},
        {"carriage return and line feed", QStringLiteral("Binary search\r\nsearch"), 3, 3},
        {"carriage return", QStringLiteral("Binary search\rsearch"), 3, 3},
        {"vertical tab", QStringLiteral("Binary search\vsearch"), 3, 3},
        {"form feed", QStringLiteral("Binary search\fsearch"), 3, 3},
        {"next line", QStringLiteral("Binary search\u0085search"), 3, 3},
        {"line separator", QStringLiteral("Binary search\u2028search"), 3, 3},
        {"paragraph separator", QStringLiteral("Binary search\u2029search"), 3, 3},
        {"empty lines before the title", QStringLiteral("\r\n\n\r\fBinary search\nsearch"), 3, 3},
        {"a line of blanks is the title", QStringLiteral("\n   \nBinary search\nsearch"), 2, 3},
        {"title alone", QStringLiteral("search"), 2, 1},
        {"only line ends", QStringLiteral("\n\r\n\u2029"), 0, 1},
        {"title of stop words", QStringLiteral("The\nsearch"), 1, 1},
    };
    for (const auto &c : cases) {
        LocalRetriever retriever;
        retriever.init({retrieverPage(4, c.text)});
        EXPECT_EQ(retriever.termCount(0, u"search"), c.search) << c.name;
        EXPECT_EQ(retriever.length(0), c.length) << c.name;
        EXPECT_EQ(retriever.averageLength(), double(c.length)) << c.name;
    }
}

TEST(LocalRetrieverTest, EqualScoresGoByPageAndTheBonusOrdersNeighbours)
{
    // The extracts arrive out of page order so that ties cannot follow the index order by chance.
    LocalRetriever retriever;
    // Identical text gives identical counts and lengths, so the four pages tie exactly before a
    // bonus.
    const QString same = QStringLiteral("Heaps\nA heap keeps its smallest key on top.");
    retriever.init({retrieverPage(9, same), retrieverPage(8, same), retrieverPage(7, same), retrieverPage(6, same),
        retrieverPage(2, QStringLiteral("Unrelated"))});

    const QList<LocalRetriever::Scored> plain = retriever.rank(QStringLiteral("heap key"));
    EXPECT_EQ(retrieverPages(plain), QList<int>({6, 7, 8, 9, 2}));
    ASSERT_EQ(plain.size(), 5);
    EXPECT_GT(plain[0].score, 0.0);
    EXPECT_EQ(plain[0].score, plain[3].score);

    const QList<LocalRetriever::Scored> onSeven = retriever.rank(QStringLiteral("heap key"), 7);
    EXPECT_EQ(retrieverPages(onSeven), QList<int>({7, 6, 8, 9, 2}));
    // Exact comparison holds the bonus to a single factor on the finished score; applying it term
    // by term could round differently.
    EXPECT_EQ(onSeven[0].score, plain[0].score * 1.3);
    EXPECT_EQ(onSeven[1].score, plain[0].score * 1.1);
    // Pages 6 and 8 both lie beside page 7 and tie again, so the lower page comes first.
    EXPECT_EQ(onSeven[2].score, onSeven[1].score);
    EXPECT_EQ(onSeven[3].score, plain[0].score);

    // The current page without a matching term stays at 0 and below every match.
    const QList<LocalRetriever::Scored> onTwo = retriever.rank(QStringLiteral("heap"), 2);
    EXPECT_EQ(onTwo.constLast(), (LocalRetriever::Scored {2, 0.0}));
}

TEST(LocalRetrieverTest, EmptyIndexAndEmptyPages)
{
    LocalRetriever empty;
    empty.init({});
    EXPECT_EQ(empty.documentCount(), 0);
    // With no pages the average is 1 rather than zero divided by zero.
    EXPECT_EQ(empty.averageLength(), 1.0);
    EXPECT_TRUE(empty.rank(QStringLiteral("anything"), 1).isEmpty());
    EXPECT_TRUE(LocalRetriever().rank(QStringLiteral("anything")).isEmpty());

    LocalRetriever blank;
    blank.init({retrieverPage(2, QString()), retrieverPage(1, QStringLiteral(" \n\t"))});
    // A page of white space has length 1, just like one with no text.
    EXPECT_EQ(blank.averageLength(), 1.0);
    EXPECT_EQ(blank.rank(QStringLiteral("anything")),
        QList<LocalRetriever::Scored>({LocalRetriever::Scored {1, 0.0}, LocalRetriever::Scored {2, 0.0}}));
}

TEST(LocalRetrieverTest, RebuildingReplacesTheIndexAndCopiesStandAlone)
{
    LocalRetriever retriever = tinyDeck();
    // Taken before the second init, so a copy that shared its index with the original would lose
    // the search terms checked below.
    LocalRetriever copy = retriever;
    retriever.init({retrieverPage(5, QStringLiteral("Graphs\nedges and vertices"))});
    EXPECT_EQ(retriever.documentCount(), 1);
    EXPECT_EQ(retriever.documentFrequency(u"search"), 0);
    EXPECT_EQ(retrieverPages(retriever.rank(QStringLiteral("edges"))), QList<int>({5}));

    EXPECT_EQ(retrieverPages(copy.rank(QStringLiteral("binary search steps"))), QList<int>({1, 2, 3}));
    EXPECT_EQ(copy.termCount(0, u"search"), 3);
}

TEST(LocalRetrieverTest, CjkQuestionsMatchByUnigramAndBigram)
{
    LocalRetriever retriever;
    retriever.init({retrieverPage(1, QStringLiteral("\u673A\u5668\u5B66\u4E60")),
        retrieverPage(2, QStringLiteral("\u5B66\u751F")), retrieverPage(3, QStringLiteral("\u6DF1\u5EA6"))});
    // The question's bigram 学习 is on page 1 only, its unigram 学 on page 2 only (it starts
    // that page's run); both count twice (title line) and page 2 is the shorter page.
    const QList<LocalRetriever::Scored> ranked = retriever.rank(QStringLiteral("\u5B66\u4E60"));
    EXPECT_EQ(retrieverPages(ranked), QList<int>({2, 1, 3}));
    EXPECT_GT(ranked[1].score, 0.0);
    EXPECT_EQ(ranked[2].score, 0.0);
    // Within a run only the first character is indexed alone. Page 1's run starts with another
    // character, so this one appears there only inside bigrams.
    EXPECT_EQ(retriever.termCount(0, u"\u5B66"), 0);
    // Once in the text and once more because the only line is also the title.
    EXPECT_EQ(retriever.termCount(0, u"\u5B66\u4E60"), 2);
}
