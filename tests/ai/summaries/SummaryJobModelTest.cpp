// The summary job as a value: its limits, equality over every field, the derived counts and the
// coverage line the finished summary carries.

#include "SummaryJobSamples.h"
#include "ai/summaries/SummaryTexts.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace ai::summaries;
using summary_test::pageRange;
using summary_test::sampleJob;

// Holds the job value and its texts against fixed tables of names, numbers and sentences, with no
// disk or runner involved. Enum cases are walked by index, so their order counts as well as their
// names. For equality, small edits are each applied to a fresh copy of the sample, which must then
// differ. Coverage lines come from coverageOf, which fills a ledger and returns the text the job
// makes of it.
TEST(SummaryJobLimits, StandardValuesAndAtLeastOneBatchPerWave)
{
    const JobLimits limits = JobLimits::standard();
    EXPECT_EQ(limits.maxRequests, 60);
    EXPECT_EQ(limits.maxRetriesPerBatch, 2);
    EXPECT_EQ(limits.maxTotalRetries, 8);
    EXPECT_EQ(limits.concurrency, 2);
    EXPECT_EQ(limits.maxPagesPerBatch, 25);
    EXPECT_EQ(limits.maxInputTokensPerBatch, 12000);
    EXPECT_EQ(limits.confirmAboveRequests, 20);
    EXPECT_EQ(limits.confirmAboveInputTokens, 300000);
    // 0 and -3 are raised to 1, and 1 stays. The stored number is left alone, so all three copies
    // differ from the standard, which has 2.
    for (const qint64 concurrency : {qint64(0), qint64(-3), qint64(1)}) {
        JobLimits odd = limits;
        odd.concurrency = concurrency;
        EXPECT_EQ(odd.effectiveConcurrency(), 1) << concurrency;
        EXPECT_NE(odd, limits);
    }
}

TEST(SummaryJobRawValues, CaseNamesBothWays)
{
    // The list must follow the declaration order of the enum, as the index is cast to a case:
    // index 4 is noContent. A case put in the middle shifts the ones after it.
    const QStringList coverage {
        "pending", "summarised", "summarisedFromOCR", "summarisedFromImage", "noContent", "skippedByLearner", "failed"};
    for (int i = 0; i < coverage.size(); ++i) {
        EXPECT_EQ(rawValue(PageCoverage(i)), coverage[i]);
        EXPECT_EQ(pageCoverageFromRaw(coverage[i]), PageCoverage(i));
    }
    const QStringList states {"planned", "running", "paused", "reducing", "complete", "partial", "cancelled", "failed"};
    for (int i = 0; i < states.size(); ++i) {
        EXPECT_EQ(rawValue(JobState(i)), states[i]);
        EXPECT_EQ(jobStateFromRaw(states[i]), JobState(i));
    }
    const QStringList batchStates {"pending", "running", "done", "failed"};
    for (int i = 0; i < batchStates.size(); ++i) {
        EXPECT_EQ(SummaryBatch::rawValue(SummaryBatch::State(i)), batchStates[i]);
        EXPECT_EQ(SummaryBatch::stateFromRaw(batchStates[i]), SummaryBatch::State(i));
    }
    // Matching is exact, with no change of case and no trimming, and a failed match gives an empty
    // result, not a default case.
    for (const QString &unknown : {"", "Pending", "finished", "done "}) {
        EXPECT_EQ(pageCoverageFromRaw(unknown), std::nullopt);
        EXPECT_EQ(jobStateFromRaw(unknown), std::nullopt);
    }
}

TEST(SummaryJobEquality, EveryFieldTakesPart)
{
    const SummaryJob base = sampleJob(pageRange(1, 30));
    const std::vector<std::function<void(SummaryJob &)>> changes {
        [](SummaryJob &j) { j.schemaVersion = 2; },
        [](SummaryJob &j) { j.id = QUuid::createUuid(); },
        [](SummaryJob &j) { j.conversationID = QUuid::createUuid(); },
        [](SummaryJob &j) { j.componentRef.locator = ai::grounding::SourceLocator::pageRange(1, 31); },
        [](SummaryJob &j) { j.pages.removeLast(); },
        [](SummaryJob &j) { j.style = ai::practice::SummaryStyle::detailed; },
        [](SummaryJob &j) { j.connectionID = QUuid::createUuid(); },
        [](SummaryJob &j) { j.connectionName += u'!'; },
        [](SummaryJob &j) { j.model += u'!'; },
        [](SummaryJob &j) { j.strategy = SummaryStrategy::mapReduce(3); },
        [](SummaryJob &j) { j.state = JobState::running; },
        [](SummaryJob &j) { j.batches[1].attempts = 1; },
        [](SummaryJob &j) { j.ledger[4] = PageCoverage::noContent; },
        [](SummaryJob &j) { j.pageNotes.insert(4, QStringLiteral("NO_CONTENT")); },
        [](SummaryJob &j) { j.limits.confirmAboveInputTokens = 1; },
        [](SummaryJob &j) { j.usage.inputTokens = 10; },
        [](SummaryJob &j) { j.requestsMade = 1; },
        [](SummaryJob &j) { j.retriesUsed = 1; },
        [](SummaryJob &j) { j.resultMessageID = QUuid::createUuid(); },
        [](SummaryJob &j) { j.estimatedInputTokens += 1; },
        [](SummaryJob &j) { j.estimatedOutputTokens += 1; },
        [](SummaryJob &j) { j.createdAt = j.createdAt.addMSecs(1); },
        [](SummaryJob &j) { j.updatedAt = j.updatedAt.addMSecs(1); },
    };
    // Equals the key count of a full job file; a new field needs its own edit above and a higher
    // number here.
    ASSERT_EQ(changes.size(), 23u);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SummaryJob changed = base;
        changes[i](changed);
        EXPECT_NE(changed, base) << "field " << i;
    }
    // Without this, a comparison that called all jobs different would pass the loop above.
    EXPECT_EQ(SummaryJob(base), base);

    const std::vector<std::function<void(SummaryBatch &)>> batchChanges {
        [](SummaryBatch &b) { b.id = 9; },
        [](SummaryBatch &b) { b.pages << 99; },
        [](SummaryBatch &b) { b.state = SummaryBatch::State::failed; },
        [](SummaryBatch &b) { b.attempts = 2; },
        [](SummaryBatch &b) { b.usage = ai::AIUsage {}; },
        [](SummaryBatch &b) { b.failureReason = QString(); },
    };
    for (std::size_t i = 0; i < batchChanges.size(); ++i) {
        // The edit of usage sets an empty AIUsage, which must differ from no usage at all.
        SummaryBatch changed = base.batches.first();
        batchChanges[i](changed);
        EXPECT_NE(changed, base.batches.first()) << "batch field " << i;
    }
}

TEST(SummaryJobDerived, UnfinishedPagesAndFinishedBatches)
{
    SummaryJob job = sampleJob(pageRange(1, 4), 1);
    EXPECT_TRUE(job.hasUnfinishedPages());
    job.ledger[1] = PageCoverage::skippedByLearner;
    job.ledger[2] = PageCoverage::noContent;
    job.ledger[3] = PageCoverage::summarised;
    job.ledger[4] = PageCoverage::failed;
    // Only page 4 is left here: a failed page counts as unfinished, as a pending one does, while
    // skipped pages and those without content are settled.
    EXPECT_TRUE(job.hasUnfinishedPages());
    job.ledger[4] = PageCoverage::summarisedFromImage;
    EXPECT_FALSE(job.hasUnfinishedPages());

    job.batches[0].state = SummaryBatch::State::done;
    job.batches[1].state = SummaryBatch::State::failed;
    job.batches[2].state = SummaryBatch::State::running;
    job.batches[3].state = SummaryBatch::State::done;
    // Only done counts; failed and running batches do not. The count follows the batch states and
    // not the ledger, which has no unfinished page by now.
    EXPECT_EQ(job.finishedBatchCount(), 2);
    const QMap<PageCoverage, qint64> counts = job.coverageCounts();
    // Four pages with four different values. A value that no page has gets no entry, so callers
    // must not expect a zero to be stored.
    EXPECT_EQ(counts.size(), 4);
    EXPECT_FALSE(counts.contains(PageCoverage::pending));
}

// The coverage line of a job whose ledger holds `coverage` for the pages given, pending elsewhere.
QString coverageOf(int pageCount, const QList<std::pair<PageCoverage, QList<int>>> &coverage)
{
    // The ledger is sorted by page, so the order in which pages are given here is lost. Pages must
    // lie within pageCount, as the assignment would add an entry for others.
    SummaryJob job = sampleJob(pageRange(1, pageCount));
    for (const auto &[value, pages] : coverage) {
        for (int page : pages)
            job.ledger[page] = value;
    }
    return job.coverageText();
}

TEST(SummaryJobCoverage, PartsInOrderWithCutPageLists)
{
    const QString dot = QString(QChar(0x00B7));
    // 9 + 1 + 2 make all 12 pages, so no part for unfinished ones follows, and pages 7 and 4 are
    // listed in rising order.
    EXPECT_EQ(coverageOf(12,
                  {{PageCoverage::summarised, {1, 2, 3, 5, 6, 8, 9, 10, 11}}, {PageCoverage::summarisedFromOCR, {12}},
                      {PageCoverage::noContent, {7, 4}}}),
        QStringLiteral("Coverage: 12 pages selected · 9 summarised · 1 read by OCR · 2 no readable content (p. 4, 7)"));
    EXPECT_EQ(coverageOf(0, {}), QStringLiteral("Coverage: 0 pages selected"));
    // The count stays whole at 8, but the list stops after six pages, so 9 and 10 are not named.
    // Pages 1 and 2 are still pending and make up the last part.
    EXPECT_EQ(coverageOf(10, {{PageCoverage::noContent, {10, 9, 8, 7, 6, 5, 4, 3}}}),
        QStringLiteral("Coverage: 10 pages selected · 8 no readable content (p. 3, 4, 5, 6, 7, 8) · 2 not yet done"));
    // Every part, in the fixed order whatever the page order.
    EXPECT_EQ(coverageOf(9,
                  {{PageCoverage::failed, {1, 2}}, {PageCoverage::skippedByLearner, {3}},
                      {PageCoverage::summarisedFromImage, {4}}, {PageCoverage::noContent, {5}},
                      {PageCoverage::summarisedFromOCR, {6}}, {PageCoverage::summarised, {7}}}),
        QStringLiteral("Coverage: 9 pages selected · 1 summarised · 1 read by OCR · 1 from page images · 1 no readable "
                       "content (p. 5) · 1 skipped · 2 failed (p. 1, 2) · 2 not yet done"));
    EXPECT_TRUE(coverageOf(2, {}).contains(QStringLiteral(" ") + dot + QStringLiteral(" ")));
}

TEST(SummaryTexts, ExactWordingByCodePoint)
{
    EXPECT_EQ(texts::readingPages(4, 10), QStringLiteral("Reading pages \u2014 batch 4 of 10"));
    EXPECT_EQ(texts::refusal(61, 60),
        QStringLiteral("This would need 61 requests, more than the limit of 60. Choose a smaller page range."));
    EXPECT_EQ(texts::documentChanged(),
        QStringLiteral("The document has changed since this summary was planned. Start a new summary."));
    EXPECT_EQ(displayName(ai::practice::SummaryStyle::concise), QStringLiteral("Concise"));
    EXPECT_EQ(displayName(ai::practice::SummaryStyle::detailed), QStringLiteral("Detailed"));
    EXPECT_EQ(rawValue(ai::practice::SummaryStyle::detailed), QStringLiteral("detailed"));
    // The stored name is lower case and the shown one is not; reading takes only the stored form,
    // so the two cannot stand in for each other.
    EXPECT_EQ(summaryStyleFromRaw(QStringLiteral("Detailed")), std::nullopt);
}

} // namespace
