/*
 * Keeps the motion setting in one unlocked global, Full at start.
 */
#include "MotionPreference.h"

namespace ui {

namespace {
Motion g_motion = Motion::Full;
}

Motion motionPreference()
{
    return g_motion;
}

void setMotionPreference(Motion motion)
{
    g_motion = motion;
}

} // namespace ui
