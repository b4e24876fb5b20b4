#pragma once

// PageCoverage: where one page of a summary job stands; written to job files as the case names.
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

QString rawValue(PageCoverage coverage);
std::optional<PageCoverage> pageCoverageFromRaw(const QString &raw);

} // namespace ai::summaries
