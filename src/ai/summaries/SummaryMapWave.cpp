/*
 * Folds the replies of a wave of batch requests into a summary job. apply() takes the results one
 * by one: each stores its notes and page coverage or fails its batch, left-out pages may be queued
 * again in smaller batches, and the request cap is checked before the next result. Nothing is sent
 * from here; the caller reads the changed job and the returned flags to decide how to go on.
 * Batches are appended but not removed, so the indices in the results stay valid throughout.
 */
#include "SummaryMapWave.h"

#include "ai/summaries/SummaryRequests.h"

#include <algorithm>

namespace ai::summaries::mapwave {

namespace {

void failPendingPages(SummaryJob &job, const QList<int> &pages)
{
    // Pages that already have an outcome, such as skipped ones, keep it.
    for (int page : pages) {
        auto entry = job.ledger.find(page);
        if (entry != job.ledger.end() && entry.value() == PageCoverage::pending)
            entry.value() = PageCoverage::failed;
    }
}

// The pages a first reply left out go out once more, halved; a second miss fails them.
void handleMissing(SummaryJob &job, qsizetype index, const QList<int> &missing)
{
    if (missing.isEmpty())
        return;
    // applyOne() has already counted this reply, so a first reply arrives with attempts at 1. A
    // split batch starts at 1 and reaches 2 with its own reply, which sends its missing pages to
    // the failure below. One split uses one retry, though it makes up to two batches.
    if (job.batches[index].attempts <= 1 && job.retriesUsed < job.limits.maxTotalRetries) {
        job.retriesUsed += 1;
        // Five missing pages split into two and three; a single page gives one batch and an empty
        // half that is skipped.
        const qsizetype half = missing.size() == 1 ? 1 : missing.size() / 2;
        qint64 id = job.highestBatchID() + 1;
        for (const QList<int> &pages : {missing.mid(0, half), missing.mid(half)}) {
            if (pages.isEmpty())
                continue;
            SummaryBatch batch;
            batch.id = id++;
            batch.pages = pages;
            batch.attempts = 1;
            job.batches.append(std::move(batch));
        }
        return;
    }
    for (int page : missing)
        job.ledger[page] = PageCoverage::failed;
}

void applyOne(SummaryJob &job, const Result &result, const CoverageOf &coverageOf, Applied &applied)
{
    SummaryBatch &batch = job.batches[result.batchIndex];
    batch.attempts += 1;
    // Failed requests count towards the cap too.
    job.requestsMade += 1;
    if (!result.outcome.succeeded()) {
        const AIError &error = *result.outcome.error;
        if (error.errorCase() == AIError::Case::rateLimited)
            applied.rateLimited = true;
        if (isStopError(error))
            applied.stopped = true;
        batch.state = SummaryBatch::State::failed;
        batch.failureReason = error.message();
        failPendingPages(job, batch.pages);
        return;
    }
    const QMap<int, QString> notes = requests::parseMapReply(result.outcome.text, batch.pages);
    for (auto note = notes.cbegin(); note != notes.cend(); ++note) {
        job.pageNotes[note.key()] = note.value();
        job.ledger[note.key()] = coverageOf(note.key(), note.value());
    }
    if (result.outcome.usage) {
        batch.usage = result.outcome.usage;
        job.usage = job.usage.adding(*result.outcome.usage);
    }
    batch.state = SummaryBatch::State::done;
    QList<int> missing;
    for (int page : std::as_const(batch.pages)) {
        if (!notes.contains(page))
            missing.append(page);
    }
    // `batch` may dangle once split batches are appended.
    handleMissing(job, result.batchIndex, missing);
}

void applyRequestCap(SummaryJob &job)
{
    if (job.requestsMade < job.limits.maxRequests)
        return;
    // Running batches are left alone, so their results can still be applied after the cap is
    // reached.
    for (SummaryBatch &batch : job.batches) {
        if (batch.state != SummaryBatch::State::pending)
            continue;
        failPendingPages(job, batch.pages);
        batch.state = SummaryBatch::State::failed;
    }
}

} // namespace

// True for errors of credentials, permission, balance or model, which would meet the next request
// as well. Any other error, a rate limit included, fails only its own batch.
bool isStopError(const AIError &error)
{
    switch (error.errorCase()) {
    case AIError::Case::invalidCredentials:
    case AIError::Case::permissionDenied:
    case AIError::Case::insufficientBalance:
    case AIError::Case::modelNotFound:
    case AIError::Case::credentialUnavailable:
    case AIError::Case::missingCredential:
        return true;
    default:
        return false;
    }
}

Applied apply(SummaryJob &job, const QList<Result> &results, const CoverageOf &coverageOf)
{
    Applied applied;
    for (const Result &result : results) {
        if (result.batchIndex < 0 || result.batchIndex >= job.batches.size())
            continue;
        applyOne(job, result, coverageOf, applied);
        applyRequestCap(job);
    }
    return applied;
}

void failPending(SummaryJob &job)
{
    for (SummaryBatch &batch : job.batches) {
        if (batch.state == SummaryBatch::State::pending)
            batch.state = SummaryBatch::State::failed;
    }
    // Goes through the job's pages, not the batches just failed, so a pending page that no pending
    // batch holds is failed as well.
    for (int page : std::as_const(job.pages)) {
        auto entry = job.ledger.find(page);
        if (entry != job.ledger.end() && entry.value() == PageCoverage::pending)
            entry.value() = PageCoverage::failed;
    }
}

} // namespace ai::summaries::mapwave
