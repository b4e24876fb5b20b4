#include "PageCoverage.h"

#include <array>
#include <utility>

namespace ai::summaries {

namespace {

constexpr std::array coverageNames {
    std::pair {PageCoverage::pending, u"pending"},
    std::pair {PageCoverage::summarised, u"summarised"},
    std::pair {PageCoverage::summarisedFromOCR, u"summarisedFromOCR"},
    std::pair {PageCoverage::summarisedFromImage, u"summarisedFromImage"},
    std::pair {PageCoverage::noContent, u"noContent"},
    std::pair {PageCoverage::skippedByLearner, u"skippedByLearner"},
    std::pair {PageCoverage::failed, u"failed"},
};

constexpr std::array jobStateNames {
    std::pair {JobState::planned, u"planned"},
    std::pair {JobState::running, u"running"},
    std::pair {JobState::paused, u"paused"},
    std::pair {JobState::reducing, u"reducing"},
    std::pair {JobState::complete, u"complete"},
    std::pair {JobState::partial, u"partial"},
    std::pair {JobState::cancelled, u"cancelled"},
    std::pair {JobState::failed, u"failed"},
};

template <class E, std::size_t N> QString nameOf(const std::array<std::pair<E, const char16_t *>, N> &names, E value)
{
    for (const auto &[candidate, name] : names) {
        if (candidate == value)
            return QString::fromUtf16(name);
    }
    return {};
}

template <class E, std::size_t N>
std::optional<E> valueOf(const std::array<std::pair<E, const char16_t *>, N> &names, const QString &raw)
{
    for (const auto &[candidate, name] : names) {
        if (raw == QStringView(name))
            return candidate;
    }
    return std::nullopt;
}

} // namespace

QString rawValue(PageCoverage coverage)
{
    return nameOf(coverageNames, coverage);
}

std::optional<PageCoverage> pageCoverageFromRaw(const QString &raw)
{
    return valueOf(coverageNames, raw);
}

QString rawValue(JobState state)
{
    return nameOf(jobStateNames, state);
}

std::optional<JobState> jobStateFromRaw(const QString &raw)
{
    return valueOf(jobStateNames, raw);
}

} // namespace ai::summaries
