/*
 * Tracks one resume seek with a target and three flags. mediaLoaded() decides once, either opening
 * reports or setting the target. The seek is then issued there or in seekableChanged(), and
 * positionObserved() opens reports when it lands. learnerMovedPosition() cuts this short.
 */
#include "VideoResumeGate.h"

#include <cmath>

namespace study {

namespace {

std::optional<double> finiteOrNone(std::optional<double> value)
{
    if (value && !std::isfinite(*value))
        return std::nullopt;
    return value;
}

} // namespace

VideoResumeGate::VideoResumeGate(std::optional<double> startAt) : m_startAt(finiteOrNone(startAt)) { }

bool VideoResumeGate::shouldSeek(std::optional<double> startAt, std::optional<double> duration)
{
    startAt = finiteOrNone(startAt);
    if (!startAt || *startAt <= 3.0)
        return false;
    duration = finiteOrNone(duration);
    // With a duration of 100, a start of 99 gives no seek and 98.9 does. An unknown or
    // non-positive duration sets no upper limit.
    if (duration && *duration > 0 && !(*startAt < *duration - 1.0))
        return false;
    return true;
}

VideoResumeGate::Action VideoResumeGate::mediaLoaded(std::optional<double> duration, bool seekable)
{
    if (m_decided) {
        // A second load (the engine reloads after a stall) never seeks again; a seek still
        // waiting for seekable media may go now.
        return m_target && !m_seekIssued ? seekIfSeekable(seekable) : Action::None;
    }
    m_decided = true;
    if (!shouldSeek(m_startAt, duration)) {
        m_open = true;
        return Action::None;
    }
    m_target = m_startAt;
    return seekIfSeekable(seekable);
}

VideoResumeGate::Action VideoResumeGate::seekableChanged(bool seekable, std::optional<double> duration)
{
    (void)duration;
    if (!m_decided || !m_target || m_seekIssued)
        return Action::None;
    return seekIfSeekable(seekable);
}

VideoResumeGate::Action VideoResumeGate::seekIfSeekable(bool seekable)
{
    if (!seekable)
        return Action::None;
    // Marks the seek as handed out, so later calls return None.
    m_seekIssued = true;
    return Action::SeekToStart;
}

void VideoResumeGate::positionObserved(double seconds)
{
    if (m_open || !m_target || !m_seekIssued || !std::isfinite(seconds))
        return;
    // For a target of 42, positions from 40.5 to 43.5 count as landed.
    if (std::abs(seconds - *m_target) <= landingTolerance) {
        m_open = true;
        m_target.reset();
    }
}

void VideoResumeGate::learnerMovedPosition()
{
    // Before the first load there is no decision to override, so the call has no effect.
    if (!m_decided)
        return;
    m_open = true;
    // Also cancels a seek still waiting for seekable media.
    m_target.reset();
}

} // namespace study
