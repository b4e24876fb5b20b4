// The arithmetic of planning over extracts made here: the batch budget, the walk that cuts
// batches, the estimates and the verdict.

#include "ai/summaries/SummaryPlanning.h"

#include "SummaryJobSamples.h"
#include "ai/grounding/TokenEstimate.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace ai::summaries;
using ai::grounding::ExtractionMethod;
using ai::grounding::ExtractionQuality;
using ai::grounding::PageExtract;

// A page whose text weighs `tokens` (4 characters a token).
PageExtract page(int number, int tokens = 10, ExtractionQuality quality = ExtractionQuality::Good,
    ExtractionMethod method = ExtractionMethod::TextLayer)
{
    // The text is plain filler of a known length: 10 tokens become 40 characters. Quality and
    // method are set apart from the text, so a page can be marked Empty and still carry some.
    return PageExtract {number, std::nullopt, QString(tokens * 4, u'a'), quality, method, false};
}

QList<PageExtract> pages(int count, int tokens = 10)
{
    // Numbers the pages from 1 without gaps, all with the same weight, so the cuts can be worked
    // out from the count alone.
    QList<PageExtract> extracts;
    for (int n = 1; n <= count; ++n)
        extracts << page(n, tokens);
    return extracts;
}

ai::AIModelCapabilities capabilities(ai::Tri images, std::optional<qint64> window = std::nullopt)
{
    ai::AIModelCapabilities caps;
    caps.imageInput = images;
    caps.contextWindowTokens = window;
    return caps;
}

QList<qsizetype> batchSizes(const planning::Walk &walk)
{
    // Reduces a walk to its batch sizes, so that a test can state the expected cuts as one short
    // list.
    QList<qsizetype> sizes;
    for (const SummaryBatch &batch : walk.batches)
        sizes << batch.pages.size();
    return sizes;
}

SummaryPlan planOf(const QList<PageExtract> &extracts,
    ai::practice::SummaryStyle style = ai::practice::SummaryStyle::concise,
    const std::function<void(planning::Request &)> &adjust = {})
{
    planning::Request request;
    request.style = style;
    request.capabilities = capabilities(ai::Tri::no);
    // A random id will do, as no test here looks at it.
    request.jobID = QUuid::createUuid();
    request.conversationID = summary_test::conversationID;
    request.now = summary_test::at(1'700'000'000);
    // The changes come last so that they can override the defaults above. The check is needed
    // because calling an empty std::function throws.
    if (adjust)
        adjust(request);
    return planning::plan(extracts, request);
}

TEST(SummaryPlanning, BatchBudgetFromTheContextWindow)
{
    const JobLimits limits;
    // An unknown window gives the full 12,000, which also caps large windows. From 12,000 to
    // 16,000 the budget grows by 2,400 for 4,000 more tokens, six tenths of the increase. The same
    // slope would leave about 1,257 for a window of 8,192, so the floor of 2,400 applies there.
    const std::vector<std::pair<std::optional<qint64>, qint64>> cases {
        {std::nullopt, 12000}, {8192, 2400}, {1000, 2400}, {12000, 3542}, {16000, 5942}, {1'000'000, 12000}};
    for (const auto &[window, budget] : cases)
        EXPECT_EQ(planning::batchBudget(window, limits), budget) << window.value_or(-1);
    JobLimits small;
    small.maxInputTokensPerBatch = 1000;
    // The cap taken from the limits may lie below the usual floor of 2,400, and then the cap wins.
    EXPECT_EQ(planning::batchBudget(std::nullopt, small), 1000);
}

TEST(SummaryPlanning, RequestsOutputAndInputEstimates)
{
    // Up to 8 batches go straight into the final request. Beyond that each group of up to 8 adds a
    // reduce: 9 batches need 9 + 2 + 1 = 12, and 17 need 17 + 3 + 1 = 21.
    const std::vector<std::pair<qint64, qint64>> requests {
        {0, 1}, {1, 2}, {8, 9}, {9, 12}, {16, 19}, {17, 21}, {53, 61}};
    for (const auto &[batches, count] : requests)
        EXPECT_EQ(planning::requestCount(batches), count) << batches;
    EXPECT_EQ(planning::outputTokens(0, ai::practice::SummaryStyle::concise), 500);
    EXPECT_EQ(planning::outputTokens(0, ai::practice::SummaryStyle::detailed), 1500);
    EXPECT_EQ(planning::outputTokens(40, ai::practice::SummaryStyle::concise), 2900);
    // Each page counts its 10 tokens plus a share of 40, and each of the two batches adds 900: 150
    // + 1,800 = 1,950.
    EXPECT_EQ(planning::inputTokens(pages(3, 10), 2), 3 * 50 + 1800);
}

TEST(SummaryPlanning, WalkClosesOnPagesTokensAndImages)
{
    const JobLimits limits;
    const auto noImages = capabilities(ai::Tri::no);
    // 25 of these pages weigh only 1,250 tokens, far below the budget, so it is the page limit
    // that closes the first batch.
    EXPECT_EQ(batchSizes(planning::walk(pages(30), noImages, 12000, limits)), QList<qsizetype>({25, 5}));
    // 2400 tokens a batch: 1000-token pages (1040 with the page's share) go two to a batch, and a
    // page larger than the budget stands alone.
    const QList<PageExtract> heavy {
        page(1, 1000), page(2, 1000), page(3, 5000), page(4, 1000), page(5, 1000), page(6, 1000)};
    const planning::Walk walked = planning::walk(heavy, noImages, 2400, limits);
    // Pages 4 and 5 together weigh 2,080; page 6 would bring them to 3,120, above 2,400, and so
    // opens the last batch.
    EXPECT_EQ(batchSizes(walked), QList<qsizetype>({2, 1, 2, 1}));
    EXPECT_EQ(walked.batches[1].pages, QList<int>({3}));
    for (qsizetype i = 0; i < walked.batches.size(); ++i) {
        // A batch's id is its position in the walk, and a new batch has not been tried yet.
        EXPECT_EQ(walked.batches[i].id, i);
        EXPECT_EQ(walked.batches[i].state, SummaryBatch::State::pending);
        EXPECT_EQ(walked.batches[i].attempts, 0);
    }

    QList<PageExtract> images;
    for (int n = 1; n <= 9; ++n)
        images << page(n, 1, ExtractionQuality::Empty);
    // Nine pages of 1,041 tokens, image included, come to 9,369 and would fit the budget, so the
    // limit of 8 images is what cuts here.
    EXPECT_EQ(batchSizes(planning::walk(images, capabilities(ai::Tri::yes), 12000, limits)), QList<qsizetype>({8, 1}));
    auto three = capabilities(ai::Tri::yes);
    // A model's own image limit applies when it is tighter than the general one.
    three.maxImagesPerRequest = 3;
    EXPECT_EQ(batchSizes(planning::walk(images, three, 12000, limits)), QList<qsizetype>({3, 3, 3}));
    // Without image input they are unreadable, still batched, and cost no image surcharge.
    const planning::Walk unread = planning::walk(images, noImages, 12000, limits);
    EXPECT_EQ(batchSizes(unread), QList<qsizetype>({9}));
    EXPECT_EQ(unread.unreadablePages, summary_test::pageRange(1, 9));
}

TEST(SummaryPlanning, PoorPageCostsItsImageInTheBatchButNotInTheEstimate)
{
    const JobLimits limits;
    // Two poor pages of 200 tokens and a good one: with images each poor page weighs 1240 against a
    // budget of 2400, so they cannot share a batch; the input estimate counts 240 each.
    const QList<PageExtract> extracts {page(1, 200, ExtractionQuality::Sparse), page(2, 200, ExtractionQuality::Sparse),
        page(3, 200), page(4, 200, ExtractionQuality::Sparse, ExtractionMethod::Ocr)};
    const planning::Walk withImages = planning::walk(extracts, capabilities(ai::Tri::yes), 2400, limits);
    // Pages 1 and 2 would weigh 2,480 together. Page 2 then shares a batch with pages 3 and 4 at
    // 1,240 + 240 + 240 = 1,720, because page 4 was read by recognition and is not charged for an
    // image.
    EXPECT_EQ(batchSizes(withImages), QList<qsizetype>({1, 3}));
    EXPECT_TRUE(withImages.unreadablePages.isEmpty());
    const planning::Walk without = planning::walk(extracts, capabilities(ai::Tri::unknown), 2400, limits);
    EXPECT_EQ(batchSizes(without), QList<qsizetype>({4}));
    // Unknown image support is treated like none. Page 4 is as sparse as the others, but its text
    // came from recognition, so it counts as read.
    EXPECT_EQ(without.unreadablePages, QList<int>({1, 2}));
    EXPECT_EQ(planning::inputTokens(extracts, 2), 4 * 240 + 1800);
}

TEST(SummaryPlanning, PlanVerdicts)
{
    // An empty list still gives a plan here. Without batches the input estimate is zero, while the
    // output keeps the 1,500 tokens of a detailed final answer.
    const SummaryPlan empty = planOf({}, ai::practice::SummaryStyle::detailed);
    EXPECT_TRUE(empty.job.pages.isEmpty());
    EXPECT_TRUE(empty.job.batches.isEmpty());
    EXPECT_EQ(empty.job.strategy, SummaryStrategy::singlePass());
    EXPECT_EQ(empty.job.estimatedInputTokens, 0);
    EXPECT_EQ(empty.job.estimatedOutputTokens, 1500);
    EXPECT_FALSE(empty.refused);

    const SummaryPlan one = planOf(pages(25));
    EXPECT_EQ(one.job.strategy, SummaryStrategy::singlePass());
    EXPECT_EQ(one.job.state, JobState::planned);
    EXPECT_EQ(one.job.usage, (ai::AIUsage {{}, {}, {}, {}, {}, ai::AIUsage::Source::reported, 0}));
    EXPECT_EQ(one.job.ledger.size(), 25);
    // Both times come from the one moment given in the request, so a new job does not look as if
    // it had been changed.
    EXPECT_EQ(one.job.createdAt, one.job.updatedAt);

    // 17 batches: 21 requests, one above the confirmation limit.
    const SummaryPlan large = planOf(pages(17 * 25));
    EXPECT_EQ(large.job.strategy, SummaryStrategy::mapReduce(17));
    EXPECT_TRUE(large.needsSecondConfirmation);
    EXPECT_FALSE(large.refused);
    // 16 batches need 16 + 2 + 1 = 19 requests, just under the limit that the 17 batches above go
    // past.
    EXPECT_FALSE(planOf(pages(16 * 25)).needsSecondConfirmation);

    // 53 batches: 61 requests, refused, and still marked for a second confirmation.
    const SummaryPlan refused = planOf(pages(53 * 25));
    EXPECT_EQ(refused.refused,
        QStringLiteral("This would need 61 requests, more than the limit of 60. Choose a smaller page range."));
    EXPECT_TRUE(refused.needsSecondConfirmation);
    // 52 batches need 52 + 7 + 1 = 60 requests. That is exactly the limit, and a job at the limit
    // is still allowed.
    EXPECT_FALSE(planOf(pages(52 * 25)).refused);

    // Input tokens above 300,000 alone ask again: 20 pages of 15,000 tokens in one large batch.
    const SummaryPlan heavy = planOf(pages(20, 15'000), ai::practice::SummaryStyle::concise, [](planning::Request &r) {
        r.capabilities.contextWindowTokens = 1'000'000;
        // The raised limit keeps all 300,800 tokens in one batch. At the usual 12,000 each page
        // would stand alone, and the 24 requests would ask for the confirmation instead of the
        // tokens.
        r.limits.maxInputTokensPerBatch = 400'000;
    });
    EXPECT_EQ(heavy.job.batches.size(), 1);
    // 300,800 for the pages and 900 for the batch make 301,700, just above the 300,000 that asks
    // again.
    EXPECT_EQ(heavy.job.estimatedInputTokens, 20 * 15'040 + 900);
    EXPECT_TRUE(heavy.needsSecondConfirmation);
}

} // namespace
