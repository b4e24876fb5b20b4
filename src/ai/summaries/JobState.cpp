/*
 * Converts a job's state to its stored name and back by walking one table, so the two directions
 * cannot disagree.
 */
#include "JobState.h"

#include <array>
#include <utility>

namespace ai::summaries {

namespace {

// These names are in saved job files, so a changed one would no longer be recognised.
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

} // namespace

QString rawValue(JobState state)
{
    for (const auto &[candidate, name] : jobStateNames) {
        if (candidate == state)
            return QString::fromUtf16(name);
    }
    return {};
}

std::optional<JobState> jobStateFromRaw(const QString &raw)
{
    // The match is exact: "Running" gives nullopt, as does an empty string.
    for (const auto &[candidate, name] : jobStateNames) {
        if (raw == QStringView(name))
            return candidate;
    }
    return std::nullopt;
}

} // namespace ai::summaries
