#pragma once

// Whether the learner asked for reduced motion: transitions and fades are then not animated.
// One app-wide setting. Thread: GUI thread.

namespace ui {

enum class Motion {
    Full,
    Reduced,
};

Motion motionPreference();
void setMotionPreference(Motion motion);
inline bool reduceMotion()
{
    return motionPreference() == Motion::Reduced;
}

} // namespace ui
