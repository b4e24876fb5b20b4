#pragma once

// PageCoverage: where one page of a summary job stands, and JobState: where the whole job stands.
// Both are written to job files as the raw strings below (the case names).
// Thread: any. Plain values.

#include <QString>

#include <optional>

namespace ai::summaries {

enum class PageCoverage {
    pending, // not yet summarised
    summarised,
    summarisedFromOCR,
    summarisedFromImage,
    noContent, // the model found nothing to summarise
    skippedByLearner,
    failed,
};

enum class JobState { planned, running, paused, reducing, complete, partial, cancelled, failed };

QString rawValue(PageCoverage coverage);
std::optional<PageCoverage> pageCoverageFromRaw(const QString &raw);
QString rawValue(JobState state);
std::optional<JobState> jobStateFromRaw(const QString &raw);

} // namespace ai::summaries
