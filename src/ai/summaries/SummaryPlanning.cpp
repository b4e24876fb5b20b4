/*
 * Turns the page extracts into a planned job and a verdict on its size. plan() derives a token
 * budget, has walk() cut the pages into batches under it, and takes the strategy, the request
 * count and the input estimate from the resulting batch count, so that they rest on the same walk.
 * No state is kept between calls: the ids and the time come in with the request.
 */
#include "SummaryPlanning.h"

#include "ai/grounding/TokenEstimate.h"
#include "ai/summaries/SummaryTexts.h"

#include <algorithm>

namespace ai::summaries::planning {

namespace {

using grounding::ExtractionMethod;
using grounding::ExtractionQuality;
using grounding::PageExtract;

// Text read by OCR does not count as poor, whatever its quality, so such a page is neither costed
// as an image nor listed as unreadable.
bool isPoorText(const PageExtract &extract)
{
    return extract.quality != ExtractionQuality::Good && extract.method != ExtractionMethod::Ocr;
}

struct OpenBatch
{
    QList<int> pages;
    qint64 tokens = 0;
    qint64 images = 0;
};

} // namespace

qint64 batchBudget(std::optional<qint64> contextWindow, const JobLimits &limits)
{
    // An unknown window leaves 32000 - 6096 = 25904 usable tokens, then 2590 * 6 + 4 * 6 / 10 =
    // 15542. A window of 8000 would leave 1904, so the floor of 4000 applies and the result is
    // 2400. The batch limit can still lower either.
    const qint64 window = contextWindow.value_or(unknownContextWindow);
    // Integer arithmetic: 0.6 × 4000 is exactly 2400, which a double may put just below.
    const qint64 usable = std::max<qint64>(window - 4096 - 2000, 4000);
    return std::min(limits.maxInputTokensPerBatch, usable / 10 * 6 + usable % 10 * 6 / 10);
}

Walk walk(
    const QList<PageExtract> &extracts, const AIModelCapabilities &capabilities, qint64 budget, const JobLimits &limits)
{
    Walk result;
    const bool takesImages = capabilities.imageInput == Tri::yes;
    const qint64 imageLimit = capabilities.maxImagesPerRequest.value_or(unknownImagesPerRequest);
    const qint64 pageLimit = std::max<qint64>(limits.maxPagesPerBatch, 1);
    OpenBatch open;
    const auto close = [&] {
        SummaryBatch batch;
        // Taken before the append, so the id equals the batch's position in the list.
        batch.id = result.batches.size();
        batch.pages = std::move(open.pages);
        result.batches << std::move(batch);
        // Clears the totals too; otherwise the next batch would start with this one's tokens and
        // images.
        open = {};
    };
    for (const PageExtract &extract : extracts) {
        const bool poor = isPoorText(extract);
        const bool asImage = poor && takesImages;
        const qint64 cost
            = qint64(grounding::estimateTokens(extract.text)) + perPageTokens + (asImage ? imagePageTokens : 0);
        if (poor && !takesImages)
            result.unreadablePages << extract.pageIndex;
        // An empty batch takes any page, so a page that is over the budget by itself is still
        // batched instead of dropped. With a budget of 2400 and pages costing 1000 each, the third
        // would make 3000 and opens a new batch; a sum of exactly 2400 still fits.
        if (!open.pages.isEmpty()
            && (open.tokens + cost > budget || open.pages.size() >= pageLimit
                || (asImage && open.images >= imageLimit)))
            close();
        open.pages << extract.pageIndex;
        open.tokens += cost;
        open.images += asImage ? 1 : 0;
    }
    if (!open.pages.isEmpty())
        close();
    return result;
}

qint64 requestCount(qint64 batchCount)
{
    // 8 batches need no groups and give 9 requests; 9 batches need 2 groups and give 12.
    const qint64 groups = batchCount > 8 ? (batchCount + 7) / 8 : 0;
    return batchCount + groups + 1;
}

qint64 inputTokens(const QList<PageExtract> &extracts, qint64 batchCount)
{
    qint64 sum = 0;
    for (const PageExtract &extract : extracts)
        sum += qint64(grounding::estimateTokens(extract.text)) + perPageTokens;
    return sum + 900 * batchCount;
}

qint64 outputTokens(qint64 pageCount, practice::SummaryStyle style)
{
    return 60 * pageCount + (style == practice::SummaryStyle::detailed ? 1500 : 500);
}

SummaryPlan plan(const QList<PageExtract> &extracts, const Request &request)
{
    const qint64 budget = batchBudget(request.capabilities.contextWindowTokens, request.limits);
    Walk walked = walk(extracts, request.capabilities, budget, request.limits);
    // Read before the batches are moved into the job below.
    const qint64 batchCount = walked.batches.size();

    SummaryPlan plan;
    SummaryJob &job = plan.job;
    job.id = request.jobID;
    job.conversationID = request.conversationID;
    job.componentRef = request.componentRef;
    for (const PageExtract &extract : extracts) {
        job.pages << extract.pageIndex;
        job.ledger.insert(extract.pageIndex, PageCoverage::pending);
    }
    job.style = request.style;
    job.connectionID = request.connectionID;
    job.connectionName = request.connectionName;
    job.model = request.model;
    job.strategy = batchCount < 2 ? SummaryStrategy::singlePass() : SummaryStrategy::mapReduce(batchCount);
    job.state = JobState::planned;
    job.batches = std::move(walked.batches);
    job.limits = request.limits;
    job.usage.source = AIUsage::Source::reported;
    job.estimatedInputTokens = inputTokens(extracts, batchCount);
    job.estimatedOutputTokens = outputTokens(extracts.size(), request.style);
    job.createdAt = request.now;
    job.updatedAt = request.now;

    const qint64 requests = requestCount(batchCount);
    std::sort(walked.unreadablePages.begin(), walked.unreadablePages.end());
    plan.unreadablePages = std::move(walked.unreadablePages);
    if (requests > request.limits.maxRequests)
        plan.refused = texts::refusal(requests, request.limits.maxRequests);
    plan.needsSecondConfirmation = requests > request.limits.confirmAboveRequests
        || job.estimatedInputTokens > request.limits.confirmAboveInputTokens;
    return plan;
}

} // namespace ai::summaries::planning
