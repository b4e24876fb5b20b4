/*
 * Writes a byte count in the default locale: counts under 1000 exactly, larger ones divided by
 * 1000 until they fit a unit, then rounded to that unit's decimals and trimmed.
 */
#include "ByteCountText.h"

#include <QCoreApplication>
#include <QLocale>

#include <array>
#include <cmath>
#include <limits>

namespace learner {

QString byteCountText(qint64 bytes)
{
    const QLocale locale;
    // The smallest qint64 has no positive counterpart, so negating it would overflow; adding 1
    // first drops one byte, which does not show in 9.22 EB.
    if (bytes < 0)
        return QStringLiteral("-") + byteCountText(bytes == std::numeric_limits<qint64>::min() ? -(bytes + 1) : -bytes);
    if (bytes < 1000)
        return bytes == 1 ? QCoreApplication::translate("ByteCountText", "1 byte")
                          : QCoreApplication::translate("ByteCountText", "%1 bytes").arg(locale.toString(bytes));
    static const std::array<const char *, 6> units {"KB", "MB", "GB", "TB", "PB", "EB"};
    static const std::array<int, 6> decimals {0, 1, 2, 2, 2, 2};
    std::size_t unit = 0;
    double value = double(bytes) / 1000.0;
    while (unit + 1 < units.size() && value >= 1000.0) {
        value /= 1000.0;
        ++unit;
    }
    double factor = std::pow(10.0, decimals[unit]);
    double rounded = std::round(value * factor) / factor;
    // 999.96 MB rounds to 1000: that is 1 GB.
    if (rounded >= 1000.0 && unit + 1 < units.size()) {
        // Rounds again from the unrounded value, since the next unit has its own number of
        // decimals.
        value /= 1000.0;
        ++unit;
        factor = std::pow(10.0, decimals[unit]);
        rounded = std::round(value * factor) / factor;
    }
    QString number = locale.toString(rounded, 'f', decimals[unit]);
    // The check keeps the zeros of 500 KB; 1.50 becomes 1.5, and 2.00 loses its decimal point too.
    if (decimals[unit] > 0) {
        const QString point = locale.decimalPoint();
        while (number.endsWith(QLatin1Char('0')))
            number.chop(1);
        if (number.endsWith(point))
            number.chop(point.size());
    }
    return number + QLatin1Char(' ') + QString::fromLatin1(units[unit]);
}

} // namespace learner
