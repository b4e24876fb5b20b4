#pragma once

// The playback speeds the video player offers, in menu order, and their labels: the rate in the
// given locale with at most two fraction digits and no trailing zeros, followed by "×" (U+00D7),
// so "0.75×", "1×", "1.25×", "1.5×", "1.75×", "2×" in English. Plain values; any thread.

#include <QList>
#include <QLocale>
#include <QString>

namespace study {

struct PlaybackSpeed
{
    double rate = 1.0;
    QString label;

    bool operator==(const PlaybackSpeed &) const = default;
};

// 0.75, 1, 1.25, 1.5, 1.75 and 2, in this order.
QList<double> playbackRates();
QList<PlaybackSpeed> playbackSpeeds(const QLocale &locale = QLocale());
QString playbackSpeedLabel(double rate, const QLocale &locale = QLocale());

} // namespace study
