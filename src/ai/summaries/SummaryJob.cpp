/*
 * Answers questions about a job's progress from its ledger and batches, and wraps the job object
 * for its file. The counts are worked out afresh on each call, so there is no cached total to keep
 * in step when a ledger entry or batch state changes. The coverage line is put together from these
 * counts and page lists.
 */
#include "SummaryJob.h"

#include "ai/summaries/SummaryTexts.h"
#include "core/JsonRead.h"

#include <algorithm>

namespace ai::summaries {

bool SummaryJob::hasUnfinishedPages() const
{
    return std::any_of(ledger.cbegin(), ledger.cend(),
        [](PageCoverage coverage) { return coverage == PageCoverage::pending || coverage == PageCoverage::failed; });
}

qint64 SummaryJob::finishedBatchCount() const
{
    return std::count_if(batches.cbegin(), batches.cend(),
        [](const SummaryBatch &batch) { return batch.state == SummaryBatch::State::done; });
}

QMap<PageCoverage, qint64> SummaryJob::coverageCounts() const
{
    QMap<PageCoverage, qint64> counts;
    // operator[] starts a missing value at 0, so values that do not occur get no entry.
    for (PageCoverage coverage : ledger)
        ++counts[coverage];
    return counts;
}

QList<int> SummaryJob::pagesWith(PageCoverage coverage) const
{
    QList<int> found;
    // QMap iterates in key order, which gives ascending pages without a sort.
    for (auto it = ledger.cbegin(); it != ledger.cend(); ++it) {
        if (it.value() == coverage)
            found << it.key();
    }
    return found;
}

QString SummaryJob::coverageText() const
{
    const QMap<PageCoverage, qint64> counts = coverageCounts();
    QStringList parts {texts::pagesSelected(pages.size())};
    const auto count = [&](PageCoverage coverage) { return counts.value(coverage, 0); };
    // Each part appears only when its count is above 0, and the order is fixed here.
    if (const qint64 n = count(PageCoverage::summarised))
        parts << texts::summarised(n);
    if (const qint64 n = count(PageCoverage::summarisedFromOCR))
        parts << texts::readByOCR(n);
    if (const qint64 n = count(PageCoverage::summarisedFromImage))
        parts << texts::fromPageImages(n);
    if (const qint64 n = count(PageCoverage::noContent))
        parts << texts::noReadableContent(n, pagesWith(PageCoverage::noContent));
    if (const qint64 n = count(PageCoverage::skippedByLearner))
        parts << texts::skipped(n);
    if (const qint64 n = count(PageCoverage::failed))
        parts << texts::failed(n, pagesWith(PageCoverage::failed));
    if (const qint64 n = count(PageCoverage::pending))
        parts << texts::notYetDone(n);
    return texts::coverageLine(parts);
}

qint64 SummaryJob::highestBatchID() const
{
    // Starting at -1 makes highest + 1 come out as 0 for a job without batches.
    qint64 highest = -1;
    for (const SummaryBatch &batch : batches)
        highest = std::max(highest, batch.id);
    return highest;
}

core::Result<QJsonObject, core::json::EncodeError> SummaryJob::toFileJson() const
{
    CORE_TRY_ASSIGN(QJsonObject job, toJson());
    return QJsonObject {{QStringLiteral("schemaVersion"), currentSchemaVersion}, {QStringLiteral("job"), job}};
}

core::Result<SummaryJob, core::DecodeError> SummaryJob::fromFileJson(const QJsonObject &object)
{
    // The wrapper's version must be present, but its value is not compared here; jobfiles::load
    // passes the supported version to the file store.
    CORE_TRY(core::json::requiredInteger(object, u"schemaVersion"));
    CORE_TRY_ASSIGN(const QJsonObject job, core::json::requiredObject(object, u"job"));
    return fromJson(job);
}

} // namespace ai::summaries
