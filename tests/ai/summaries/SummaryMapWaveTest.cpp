// Applying the replies of a wave of map requests to a job: counting, notes and coverage, the split
// of pages a first reply left out, the retry budget, the request cap and the stop errors.

#include "ai/summaries/SummaryMapWave.h"

#include "SummaryJobSamples.h"
#include "ai/grounding/PageExtract.h"
#include "ai/summaries/SummaryRequests.h"

#include <gtest/gtest.h>

namespace {

using namespace ai::summaries;
using summary_test::pageRange;
using State = SummaryBatch::State;

// The index is the batch's position in job.batches, which is how apply matches a reply to its
// pages.
mapwave::Result reply(qsizetype index, const QString &text)
{
    return {index, ReplyOutcome::success(text, std::nullopt)};
}

mapwave::Result failure(qsizetype index, ai::AIError error)
{
    return {index, ReplyOutcome::failure(std::move(error))};
}

// Coverage callback for apply that ignores the page number. Only a note equal to the whole marker
// counts as no content; a note that merely mentions it is summarised.
PageCoverage summarised(int, const QString &note)
{
    return note == requests::noContentMarker() ? PageCoverage::noContent : PageCoverage::summarised;
}

// Both %1 take the same number, so notes({1, 3}) has a section for page 1 and one for page 3, and
// page 2 is simply missing from the reply.
QString notes(const QList<int> &pages)
{
    QString text;
    for (int page : pages)
        text += QStringLiteral("[p%1]\n- about page %1\n").arg(page);
    return text;
}

// Missing pages do not fail the batch: it ends as done, and the pages left out move to new pending
// batches appended behind it.
TEST(SummaryMapWave, PagesLeftOutOfAFirstReplyAreSplitInTwo)
{
    struct Case
    {
        QList<int> answered;
        QList<QList<int>> splits;
    };
    // The first half is the smaller one: pages 3, 4 and 5 missing give {3} and {4, 5}. A single
    // missing page gives one batch, and a full reply none.
    for (const Case &c : {Case {{1, 2, 3}, {{4}, {5}}}, Case {{1, 2}, {{3}, {4, 5}}}, Case {{1, 2, 3, 4}, {{5}}},
             Case {{1, 2, 3, 4, 5}, {}}}) {
        SummaryJob job = summary_test::sampleJob(pageRange(1, 5), 5);
        job.batches[0].state = State::running;
        mapwave::apply(job, {reply(0, notes(c.answered))}, &summarised);
        EXPECT_EQ(job.batches[0].state, State::done);
        EXPECT_EQ(job.batches[0].attempts, 1);
        EXPECT_EQ(job.requestsMade, 1);
        // The budget is charged once per split, not once per new batch: {4} and {5} together cost
        // one retry.
        EXPECT_EQ(job.retriesUsed, c.splits.isEmpty() ? 0 : 1);
        ASSERT_EQ(job.batches.size(), 1 + c.splits.size());
        for (qsizetype i = 0; i < c.splits.size(); ++i) {
            const SummaryBatch &split = job.batches[1 + i];
            EXPECT_EQ(split.id, 1 + i);
            EXPECT_EQ(split.pages, c.splits[i]);
            EXPECT_EQ(split.state, State::pending);
            // The new batches inherit the attempt already made, so leaving a page out again counts
            // as its second miss.
            EXPECT_EQ(split.attempts, 1);
        }
    }
}

// Batches are {1, 2} and {3, 4}, and each reply leaves out its second page. Neither may be split
// again, so the job keeps two batches and pages 2 and 4 fail.
TEST(SummaryMapWave, ASecondMissOrAnEmptyRetryBudgetFailsThePages)
{
    SummaryJob job = summary_test::sampleJob(pageRange(1, 4), 2);
    job.batches[1].attempts = 1; // a split batch
    job.limits.maxTotalRetries = 1;
    // One retry of one is spent. Batch 0 is on its first attempt, so this alone keeps page 2 from
    // getting a new batch.
    job.retriesUsed = 1;
    job.ledger[2] = PageCoverage::skippedByLearner;
    mapwave::apply(job, {reply(0, notes({1})), reply(1, notes({3}))}, &summarised);
    EXPECT_EQ(job.batches.size(), 2);
    EXPECT_EQ(job.ledger.value(2), PageCoverage::failed); // whatever it was
    EXPECT_EQ(job.ledger.value(4), PageCoverage::failed);
    EXPECT_EQ(job.batches[1].attempts, 2);
    EXPECT_EQ(job.retriesUsed, 1);
}

// The learner's skip does not hold against a note that arrives: page 1 goes from skipped to
// summarised. The notes here follow their page tag on the same line, unlike those notes() builds.
TEST(SummaryMapWave, ANoteReplacesTheLearnersSkipAndNoContentIsKept)
{
    SummaryJob job = summary_test::sampleJob(pageRange(1, 2), 2);
    job.ledger[1] = PageCoverage::skippedByLearner;
    mapwave::apply(job, {reply(0, QStringLiteral("[p1] - a\n[p2] nothing here? no_content"))}, &summarised);
    EXPECT_EQ(job.ledger.value(1), PageCoverage::summarised);
    EXPECT_EQ(job.ledger.value(2), PageCoverage::summarised);
    // A later reply for the same batch overwrites what page 2 had, both its note and its coverage,
    // and the marker stays stored as the note.
    mapwave::apply(job, {reply(0, QStringLiteral("[p2] NO_CONTENT"))}, &summarised);
    EXPECT_EQ(job.pageNotes.value(2), QStringLiteral("NO_CONTENT"));
    EXPECT_EQ(job.ledger.value(2), PageCoverage::noContent);
}

// Each error fails its own batch and counts as a request made. Credential and model errors also
// report stopped, since sending the other batches would meet the same error; a rate limit is only
// flagged, and a timeout sets neither flag.
TEST(SummaryMapWave, FailuresCountAndOnlyStopErrorsStop)
{
    struct Case
    {
        ai::AIError error;
        bool rateLimited;
        bool stopped;
    };
    for (const Case &c : {Case {ai::AIError::rateLimited(QStringLiteral("P"), 3), true, false},
             Case {ai::AIError::invalidCredentials(QStringLiteral("P")), false, true},
             Case {ai::AIError::missingCredential(), false, true},
             Case {ai::AIError::credentialUnavailable(), false, true},
             Case {ai::AIError::modelNotFound(QStringLiteral("m")), false, true},
             Case {ai::AIError::timeout(), false, false}}) {
        SummaryJob job = summary_test::sampleJob(pageRange(1, 4), 2);
        // Page 2 shares the failing batch with page 1 but already has its summary, which a failed
        // request must not take away.
        job.ledger[2] = PageCoverage::summarised;
        const mapwave::Applied applied = mapwave::apply(job, {failure(0, c.error)}, &summarised);
        EXPECT_EQ(applied.rateLimited, c.rateLimited) << c.error.kind().toStdString();
        EXPECT_EQ(applied.stopped, c.stopped) << c.error.kind().toStdString();
        EXPECT_EQ(job.batches[0].state, State::failed);
        EXPECT_EQ(job.batches[0].failureReason, c.error.message());
        EXPECT_EQ(job.requestsMade, 1);
        EXPECT_EQ(job.ledger.value(1), PageCoverage::failed);
        EXPECT_EQ(job.ledger.value(2), PageCoverage::summarised); // only pending pages fail
        if (c.stopped) {
            // Batch 1 was never sent, so it fails without a reason of its own; the error's message
            // stays with batch 0.
            mapwave::failPending(job);
            EXPECT_EQ(job.batches[1].state, State::failed);
            EXPECT_FALSE(job.batches[1].failureReason);
            EXPECT_EQ(job.ledger.value(4), PageCoverage::failed);
        }
    }
}

// The cap is 1 but the wave holds two replies. Both are applied, taking requestsMade to 2, because
// their requests are already spent; only then is batch 2, still pending, failed with no attempt
// counted.
TEST(SummaryMapWave, TheRequestCapFailsWhatIsPendingButTheWaveIsAppliedInFull)
{
    SummaryJob job = summary_test::sampleJob(pageRange(1, 6), 2);
    job.limits.maxRequests = 1;
    mapwave::apply(job, {reply(0, notes({1, 2})), reply(1, notes({3, 4}))}, &summarised);
    EXPECT_EQ(job.requestsMade, 2);
    EXPECT_EQ(job.batches[1].state, State::done);
    EXPECT_EQ(job.ledger.value(4), PageCoverage::summarised);
    EXPECT_EQ(job.batches[2].state, State::failed);
    EXPECT_EQ(job.batches[2].attempts, 0);
    EXPECT_EQ(job.ledger.value(5), PageCoverage::failed);
}

// The order of the checks matters here: the marker decides first, then a missing extract counts as
// plain text, then OCR wins whatever the quality. Only after that do poor text and image input
// together give summarisedFromImage.
TEST(SummaryMapWave, CoverageFollowsTheExtract)
{
    using ai::grounding::ExtractionMethod;
    using ai::grounding::ExtractionQuality;
    ai::AIModelCapabilities images;
    images.imageInput = ai::Tri::yes;
    // Left at its defaults, which coverageFor must not take as image input: an empty text layer
    // then still counts as summarised, not as read from an image.
    const ai::AIModelCapabilities noImages;
    auto extract = [](ExtractionQuality quality, ExtractionMethod method) {
        ai::grounding::PageExtract made;
        made.quality = quality;
        made.method = method;
        return std::optional(made);
    };
    const QString note = QStringLiteral("- a note");
    EXPECT_EQ(requests::coverageFor(QStringLiteral("NO_CONTENT"), std::nullopt, images), PageCoverage::noContent);
    EXPECT_EQ(requests::coverageFor(note, std::nullopt, images), PageCoverage::summarised);
    // Quality is Empty and images are accepted, yet the method decides, so the result is OCR and
    // not image.
    EXPECT_EQ(requests::coverageFor(note, extract(ExtractionQuality::Empty, ExtractionMethod::Ocr), images),
        PageCoverage::summarisedFromOCR);
    EXPECT_EQ(requests::coverageFor(note, extract(ExtractionQuality::Good, ExtractionMethod::TextLayer), images),
        PageCoverage::summarised);
    EXPECT_EQ(requests::coverageFor(note, extract(ExtractionQuality::Sparse, ExtractionMethod::TextLayer), images),
        PageCoverage::summarisedFromImage);
    EXPECT_EQ(requests::coverageFor(note, extract(ExtractionQuality::Empty, ExtractionMethod::TextLayer), noImages),
        PageCoverage::summarised);
}

} // namespace
