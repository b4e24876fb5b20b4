#pragma once

#include <QString>

namespace learning {

// Seconds as a playback time after rounding halves away from zero: "m:ss" under one hour,
// "h:mm:ss" from one hour on (hours unpadded and unlimited). Values below one second give
// "0:00"; a value too large for a whole number of seconds (or +infinity) gives "--:--".
QString formatPlaybackTime(double seconds);

} // namespace learning
