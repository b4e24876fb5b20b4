/*
 * Fills placeholders in its own copy of the format; those left without a value stay in the result
 * as written.
 */
#include "FormatPlaceholders.h"

namespace core {

QString withIntegers(QString format, std::initializer_list<qint64> numbers)
{
    static const QString placeholder = QStringLiteral("%lld");
    qsizetype from = 0;
    for (const qint64 number : numbers) {
        const qsizetype at = format.indexOf(placeholder, from);
        if (at < 0)
            break;
        const QString digits = QString::number(number);
        format.replace(at, placeholder.size(), digits);
        // For "%lld of %lld" with 3 and 12, the first pass gives "3 of %lld" and from = 1.
        from = at + digits.size();
    }
    return format;
}

QString withText(QString format, const QString &text)
{
    static const QString placeholder = QStringLiteral("%@");
    const qsizetype at = format.indexOf(placeholder);
    if (at >= 0)
        format.replace(at, placeholder.size(), text);
    return format;
}

} // namespace core
