/*
 * Filters raw player times so that only usable numbers reach a report.
 */
#include "VideoPlaybackReport.h"

#include <cmath>

namespace study {

std::optional<double> knownDuration(std::optional<double> seconds)
{
    if (!seconds || !std::isfinite(*seconds) || *seconds <= 0)
        return std::nullopt;
    return seconds;
}

std::optional<double> knownDurationFromMilliseconds(qint64 milliseconds)
{
    if (milliseconds <= 0)
        return std::nullopt;
    // Divides as double, so 130500 becomes 130.5 and not 130.
    return static_cast<double>(milliseconds) / 1000.0;
}

std::optional<VideoPlaybackReport> VideoPlaybackReport::make(Kind kind, double seconds, std::optional<double> duration)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return std::nullopt;
    // Bad seconds reject the whole report; a bad duration is only dropped.
    return VideoPlaybackReport {kind, seconds, knownDuration(duration)};
}

} // namespace study
