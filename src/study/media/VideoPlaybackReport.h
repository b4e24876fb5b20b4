#pragma once

// VideoPlaybackReport: what the video player tells the study viewer: the seconds reached and the
// duration when it is known, and whether playback paused there (a pause is written at once, the
// periodic progress through the position store's throttle). A report exists only for finite,
// non-negative seconds; a duration is kept only when finite and above zero. Plain value.

#include <QtGlobal>

#include <optional>

namespace study {

struct VideoPlaybackReport
{
    enum class Kind {
        Progress, // the periodic report, about once a second while playing
        Pause, // playback stopped: paused by the learner, the end reached, or the player closed
    };

    Kind kind = Kind::Progress;
    double seconds = 0;
    std::optional<double> duration;

    bool operator==(const VideoPlaybackReport &) const = default;

    // None for NaN, infinite or negative seconds; the duration through knownDuration.
    static std::optional<VideoPlaybackReport> make(Kind kind, double seconds, std::optional<double> duration);
};

// A duration in seconds when finite and above zero, else none.
std::optional<double> knownDuration(std::optional<double> seconds);
// The same for a media duration in milliseconds (0 or less: not known yet).
std::optional<double> knownDurationFromMilliseconds(qint64 milliseconds);

} // namespace study
