#include "PlaybackTime.h"

#include <cmath>

namespace learning {

QString formatPlaybackTime(double seconds)
{
    if (std::isnan(seconds))
        return QStringLiteral("0:00");
    const double rounded = std::round(seconds);
    // 2^63 is exactly representable; anything from there on does not fit a 64-bit count.
    if (rounded >= 9223372036854775808.0)
        return QStringLiteral("--:--");
    const qint64 s = rounded < 1 ? 0 : qint64(rounded);
    if (s < 3600)
        return QString::asprintf("%lld:%02lld", s / 60, s % 60);
    return QString::asprintf("%lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
}

} // namespace learning
