// Planning over real decks written at test time, read by the real extractor in a real study
// context: clamping, repeated lines, image-only pages, the cache file, cancellation at a yield,
// and a 500-page deck.

#include "SummaryRunnerSupport.h"
#include "ai/grounding/ContextTestSupport.h"
#include "ai/grounding/TokenEstimate.h"
#include "ai/summaries/SummaryPlanning.h"
#include "support/Await.h"

#include <QDirIterator>

namespace {

using namespace ai::summaries;
using summary_test::pageRange;

// Page n: a repeated course header, two lines of its own and a repeated footer; the pages in
// `imageOnly` hold a picture and no text.
test::TestPdf::Deck courseDeck(int pageCount, const QList<int> &imageOnly = {})
{
    // Pages are numbered from 1, so a number in imageOnly names the page itself and not its index
    // in the deck.
    test::TestPdf::Deck deck;
    for (int page = 1; page <= pageCount; ++page) {
        test::TestPdf::DeckPage deckPage;
        if (imageOnly.contains(page)) {
            deckPage.image = true;
        } else {
            // Only the first and last lines are identical on each text page; the page number and
            // its triple keep the two middle lines from repeating, so they stay in the text that
            // is sent.
            deckPage.lines = {QStringLiteral("Plant Biology 101"),
                QStringLiteral("Slide %1 explains how water moves through xylem").arg(page),
                QStringLiteral("and why stomata close at noon on hot days, case %1.").arg(page * 3),
                QStringLiteral("University of Testing")};
        }
        deck.pages << deckPage;
    }
    return deck;
}

// Tests call open() to build a deck and then plan(), which waits for the runner's answer. A test
// that skips open() plans without any study context.
class SummaryPlanDeck : public summary_test::RunnerFixture
{
protected:
    ai::AIConnection connection(ai::Tri images = ai::Tri::unknown) const
    {
        ai::AIConnection c;
        // The id is fixed because connection() builds a new object on each call, and a test
        // compares the job's connectionID with that of a second call.
        c.id = QUuid(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
        c.name = QStringLiteral("Lab server");
        c.presetID = QStringLiteral("no-such-preset");
        c.baseURL = QUrl(QStringLiteral("https://models.example.org/v1"));
        c.defaultModel = QStringLiteral("base-model");
        // The spaces around the name are deliberate: the job must carry "quick-model", so the
        // tier's model name has to be trimmed before use.
        c.everydayModel = QStringLiteral("  quick-model ");
        // Unknown means no override at all. The override is keyed by the trimmed name, because it
        // has to match the model the job ends up with.
        if (images != ai::Tri::unknown) {
            ai::AIModelCapabilityOverride layer;
            layer.imageInput = images;
            c.capabilityOverrides.insert(QStringLiteral("quick-model"), layer);
        }
        return c;
    }

    std::optional<SummaryPlan> plan(int first, int last, ai::Tri images = ai::Tri::unknown,
        core::CancelToken cancel = {}, ai::practice::SummaryStyle style = ai::practice::SummaryStyle::concise)
    {
        // The context is lent to the runner and stays owned by m_deck; it is null until open() has
        // run.
        return test::await(runner().plan(first, last, style, connection(images), ai::AIModelTier::everyday,
            m_deck ? m_deck->context.get() : nullptr, summary_test::conversationID, JobLimits::standard(),
            std::move(cancel)));
    }

    void open(const test::TestPdf::Deck &deck) { m_deck = context_test::openStudyDeck(deck); }

    std::unique_ptr<context_test::StudyDeck> m_deck;
};

TEST_F(SummaryPlanDeck, ClampsTheRangeKeepsTheRequestAndBatchesCleanedPages)
{
    open(courseDeck(30));
    // Both ends lie outside the deck: 0 is before page 1 and 999 is past page 30.
    const std::optional<SummaryPlan> planned = plan(0, 999);
    ASSERT_TRUE(planned);
    const SummaryJob &job = planned->job;
    EXPECT_EQ(job.pages, pageRange(1, 30));
    // The reference keeps the range as it was asked for, while job.pages above holds the clamped
    // one.
    EXPECT_EQ(job.componentRef.locator, ai::grounding::SourceLocator::pageRange(0, 999));
    EXPECT_EQ(job.componentRef.lernitID, 120);
    EXPECT_EQ(job.componentRef.componentID, 7);
    EXPECT_EQ(job.componentRef.contentFingerprint, context_test::deckFingerprint);
    EXPECT_EQ(job.conversationID, summary_test::conversationID);
    // An exact id and creation time can be expected only because neither comes from a random
    // generator or the real clock here.
    EXPECT_EQ(job.id, QUuid(QStringLiteral("{0a0b0c0d-0000-4000-8000-000000000001}")));
    EXPECT_EQ(job.model, QStringLiteral("quick-model"));
    EXPECT_EQ(job.connectionName, QStringLiteral("Lab server"));
    EXPECT_EQ(job.connectionID, connection().id);
    EXPECT_EQ(job.createdAt, summary_test::at(1'700'000'500));
    // A batch holds at most 25 pages, so 30 pages are cut into 25 and 5, and two batches make the
    // job a map and reduce.
    EXPECT_EQ(job.strategy, SummaryStrategy::mapReduce(2));
    ASSERT_EQ(job.batches.size(), 2);
    EXPECT_EQ(job.batches[0].pages, pageRange(1, 25));
    EXPECT_EQ(job.batches[1].pages, pageRange(26, 30));
    EXPECT_TRUE(planned->unreadablePages.isEmpty());
    EXPECT_FALSE(planned->needsSecondConfirmation);
    EXPECT_FALSE(planned->refused);

    // The header and footer were found first and left out of every page's text and estimate.
    const auto extractor = m_deck->extractor();
    ASSERT_TRUE(extractor->repeatedLines());
    qint64 input = 0;
    for (int page = 1; page <= 30; ++page) {
        const QString text = extractor->extract(page)->text;
        EXPECT_FALSE(text.contains(QStringLiteral("Plant Biology"))) << page;
        // Each page counts its cleaned text plus a fixed share of 40 tokens; each of the two
        // batches adds 900 more below.
        input += ai::grounding::estimateTokens(text) + 40;
    }
    EXPECT_EQ(job.estimatedInputTokens, input + 2 * 900);
    // A concise summary reckons 60 tokens a page and 500 for the final answer: 30 pages give
    // 2,300.
    EXPECT_EQ(job.estimatedOutputTokens, 30 * 60 + 500);
    // One cache file for the deck, written by the planning.
    int cacheFiles = 0;
    for (QDirIterator it(m_deck->folder.filePath(QStringLiteral("caches")), {QStringLiteral("*.json")}, QDir::Files,
             QDirIterator::Subdirectories);
         it.hasNext(); it.next())
        ++cacheFiles;
    EXPECT_EQ(cacheFiles, 1);
}

TEST_F(SummaryPlanDeck, ImageOnlyPagesGoAsImagesOrAreUnreadable)
{
    open(courseDeck(12, {3, 4, 9}));
    const std::optional<SummaryPlan> noImages = plan(1, 12, ai::Tri::no);
    ASSERT_TRUE(noImages);
    EXPECT_EQ(noImages->unreadablePages, QList<int>({3, 4, 9}));
    // Unreadable pages stay in the job and in its batch; they are reported beside it and not
    // removed from it.
    EXPECT_EQ(noImages->job.pages, pageRange(1, 12));
    EXPECT_EQ(noImages->job.batches.size(), 1);

    const std::optional<SummaryPlan> images = plan(1, 12, ai::Tri::yes);
    ASSERT_TRUE(images);
    EXPECT_TRUE(images->unreadablePages.isEmpty());
    // The image surcharge sizes batches but stays out of the input estimate.
    EXPECT_EQ(images->job.estimatedInputTokens, noImages->job.estimatedInputTokens);
}

TEST_F(SummaryPlanDeck, NoPlanWithoutAnExtractorOrAPage)
{
    // No deck has been opened yet, so the runner gets a null context and has no extractor to read
    // from.
    EXPECT_EQ(plan(1, 5), std::nullopt);
    open(courseDeck(6));
    // Clamping does not rescue a range that lies wholly past page 6, and the reversed range below
    // is not swapped round.
    EXPECT_EQ(plan(7, 9), std::nullopt);
    EXPECT_EQ(plan(5, 2), std::nullopt);
    const std::optional<SummaryPlan> last = plan(6, 6);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->job.pages, QList<int>({6}));
    EXPECT_EQ(last->job.strategy, SummaryStrategy::singlePass());
}

TEST_F(SummaryPlanDeck, ACancelledPlanningStopsAtTheNextYieldWithThePagesRead)
{
    open(courseDeck(50));
    core::CancelToken cancel;
    // The token is cancelled before planning starts, yet the result is a plan and not nullopt:
    // pages 5 to 20 are read before the first yield notices it.
    cancel.cancel();
    const std::optional<SummaryPlan> partial = plan(5, 50, ai::Tri::unknown, cancel);
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->job.pages, pageRange(5, 20));
    // The ledger must match the shortened page list, with no entries for pages 21 to 50 that were
    // never read.
    EXPECT_EQ(partial->job.ledger.keys(), pageRange(5, 20));
}

TEST_F(SummaryPlanDeck, AFiveHundredPageDeckNeedsASecondConfirmation)
{
    open(courseDeck(500));
    const std::optional<SummaryPlan> planned = plan(1, 500, ai::Tri::unknown, {}, ai::practice::SummaryStyle::detailed);
    ASSERT_TRUE(planned);
    EXPECT_EQ(planned->job.pages.size(), 500);
    // 500 pages at 25 a batch make 20 batches. These need 20 requests, 3 group reduces of up to 8
    // batches each and 1 final request, 24 in all: above the 20 that pass without a question,
    // below the limit of 60.
    EXPECT_EQ(planned->job.batches.size(), 20);
    EXPECT_EQ(planning::requestCount(20), 24);
    EXPECT_TRUE(planned->needsSecondConfirmation);
    EXPECT_FALSE(planned->refused);
    // The detailed style allows 1,500 tokens for the final answer where the concise one allows
    // 500, so the total is 31,500.
    EXPECT_EQ(planned->job.estimatedOutputTokens, 500 * 60 + 1500);
}

} // namespace
