/*
 * Builds a job in memory with no store, planner or network behind it. The pages given are cut into
 * batches in list order, the strategy follows from how many batches result, and the ledger gets an
 * entry per page, so batches, strategy and ledger agree from the start. Tests then change single
 * fields to set up their case.
 */
#pragma once

// Summary jobs for the tests: a planned job over given pages with fixed ids and times.

#include "ai/summaries/SummaryJob.h"

#include <QDateTime>
#include <QUuid>

namespace summary_test {

inline const QUuid conversationID = QUuid(QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"));

// The 250 ms keep the time off a whole second: at(1) is 1250 ms after the epoch.
inline QDateTime at(qint64 seconds)
{
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + 250, Qt::UTC);
}

// Pages `pages`, all pending, in batches of `perBatch` pages numbered from 0.
inline ai::summaries::SummaryJob sampleJob(const QList<int> &pages, qsizetype perBatch = 25,
    ai::summaries::JobState state = ai::summaries::JobState::planned, QUuid id = QUuid::createUuid())
{
    using namespace ai::summaries;
    SummaryJob job;
    job.id = id;
    job.conversationID = conversationID;
    job.componentRef.courseID = 3;
    job.componentRef.lernitID = 120;
    job.componentRef.componentID = 7;
    job.componentRef.contentFingerprint = QStringLiteral("00112233445566778899aabbccddeeff");
    // Takes the ends of the list, so pages should be ascending; an empty list gives 1 to 1.
    job.componentRef.locator = ai::grounding::SourceLocator::pageRange(
        pages.isEmpty() ? 1 : pages.first(), pages.isEmpty() ? 1 : pages.last());
    job.pages = pages;
    job.connectionID = QUuid(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
    job.connectionName = QStringLiteral("Local model");
    job.model = QStringLiteral("llama3");
    job.state = state;
    // perBatch must be above 0 or the loop never ends. 60 pages at 25 give batches of 25, 25 and
    // 10.
    for (qsizetype from = 0; from < pages.size(); from += perBatch) {
        SummaryBatch batch;
        // Read before the append, so each id equals the batch's index.
        batch.id = job.batches.size();
        batch.pages = pages.mid(from, perBatch);
        job.batches << batch;
    }
    job.strategy
        = job.batches.size() < 2 ? SummaryStrategy::singlePass() : SummaryStrategy::mapReduce(job.batches.size());
    for (int page : pages)
        job.ledger.insert(page, PageCoverage::pending);
    job.usage.source = ai::AIUsage::Source::reported;
    job.estimatedInputTokens = 1000;
    job.estimatedOutputTokens = 600;
    job.createdAt = at(1'700'000'000);
    job.updatedAt = at(1'700'000'000);
    return job;
}

inline QList<int> pageRange(int first, int last)
{
    QList<int> pages;
    for (int page = first; page <= last; ++page)
        pages << page;
    return pages;
}

} // namespace summary_test
