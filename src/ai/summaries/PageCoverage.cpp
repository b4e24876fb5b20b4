/*
 * Converts a page's coverage to its stored name and back through one table, searched by value in
 * one direction and by text in the other.
 */
#include "PageCoverage.h"

#include <array>
#include <utility>

namespace ai::summaries {

namespace {

// A new case needs a row here; without one rawValue gives a null string, which pageCoverageFromRaw
// does not accept.
constexpr std::array coverageNames {
    std::pair {PageCoverage::pending, u"pending"},
    std::pair {PageCoverage::summarised, u"summarised"},
    std::pair {PageCoverage::summarisedFromOCR, u"summarisedFromOCR"},
    std::pair {PageCoverage::summarisedFromImage, u"summarisedFromImage"},
    std::pair {PageCoverage::noContent, u"noContent"},
    std::pair {PageCoverage::skippedByLearner, u"skippedByLearner"},
    std::pair {PageCoverage::failed, u"failed"},
};

} // namespace

QString rawValue(PageCoverage coverage)
{
    for (const auto &[candidate, name] : coverageNames) {
        if (candidate == coverage)
            return QString::fromUtf16(name);
    }
    return {};
}

std::optional<PageCoverage> pageCoverageFromRaw(const QString &raw)
{
    // Case counts: "summarisedFromOcr" is unknown and gives nullopt.
    for (const auto &[candidate, name] : coverageNames) {
        if (raw == QStringView(name))
            return candidate;
    }
    return std::nullopt;
}

} // namespace ai::summaries
