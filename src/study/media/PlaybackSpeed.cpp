#include "PlaybackSpeed.h"

#include <QChar>

namespace study {

QList<double> playbackRates()
{
    return {0.75, 1.0, 1.25, 1.5, 1.75, 2.0};
}

QString playbackSpeedLabel(double rate, const QLocale &locale)
{
    // At most two fraction digits and none that are zero, as a decimal formatter with 0..2
    // fraction digits gives them.
    QString number = locale.toString(rate, 'f', 2);
    const QString point = locale.decimalPoint();
    if (number.contains(point)) {
        while (number.endsWith(locale.zeroDigit()))
            number.chop(locale.zeroDigit().size());
        if (number.endsWith(point))
            number.chop(point.size());
    }
    if (number.isEmpty())
        number = QString::number(rate);
    return number + QChar(0x00D7);
}

QList<PlaybackSpeed> playbackSpeeds(const QLocale &locale)
{
    QList<PlaybackSpeed> speeds;
    for (const double rate : playbackRates())
        speeds.append({rate, playbackSpeedLabel(rate, locale)});
    return speeds;
}

} // namespace study
