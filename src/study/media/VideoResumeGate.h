#pragma once

// VideoResumeGate: the rules of the one resume seek of a video player and of when its reports may
// reach the learner's records. Pure logic, no Qt objects; the player feeds it what the media
// engine says and does what it answers. GUI thread of the player (not shared).
//
// The seek: at most once per video, decided when the media is first loaded; made only for a start
// time above 3 seconds and, when the duration is known, below the duration minus 1 second. A
// position set before the media is seekable is dropped by the engine, so a needed seek waits for
// the media to become seekable.
//
// Reports stay closed until the media is loaded and the seek is settled: not needed, landed (a
// position near the target was seen) or overtaken by the learner moving the position. Until then
// the engine's position is the start of the video, and a report of it would overwrite the saved
// moment with 0; a player closed that early therefore reports nothing.

#include <optional>

namespace study {

class VideoResumeGate
{
public:
    enum class Action {
        None,
        SeekToStart, // set the position to seekTarget() now
    };

    // A start time that is not finite counts as none.
    explicit VideoResumeGate(std::optional<double> startAt);

    // The media is loaded (ready to play); `duration` when known.
    Action mediaLoaded(std::optional<double> duration, bool seekable);
    // The media's seekable flag changed.
    Action seekableChanged(bool seekable, std::optional<double> duration);
    // The engine reports the position (seconds).
    void positionObserved(double seconds);
    // The learner moved the position themselves: their place counts from now on.
    void learnerMovedPosition();

    // The resume decision was made (the first load happened), whatever it was.
    bool didSeekToStart() const { return m_decided; }
    // Reports may be passed on.
    bool reportsOpen() const { return m_open; }
    // The moment the seek goes to, while one is needed or under way.
    std::optional<double> seekTarget() const { return m_target; }
    std::optional<double> startAt() const { return m_startAt; }

    // The rule of the seek on its own: `startAt` over 3 seconds and, with a known duration, below
    // the duration minus 1 second.
    static bool shouldSeek(std::optional<double> startAt, std::optional<double> duration);
    // How far from the target a position still counts as the seek having landed (seconds).
    static constexpr double landingTolerance = 1.5;

private:
    Action seekIfSeekable(bool seekable);

    std::optional<double> m_startAt;
    std::optional<double> m_target;
    bool m_decided = false;
    bool m_seekIssued = false;
    bool m_open = false;
};

} // namespace study
