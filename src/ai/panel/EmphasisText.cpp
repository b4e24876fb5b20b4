/*
 * Scans a format once from left to right, collecting characters in a run and appending the run to
 * the rich text whenever the emphasis changes. Values join the run without being scanned, so marks
 * inside them stay text.
 */
#include "ai/panel/EmphasisText.h"

namespace ai::panel {

rendering::RichText emphasisedText(
    const QString &format, const QStringList &values, const QFont &font, const QColor &color)
{
    rendering::RichText text;
    bool bold = false;
    bool italic = false;
    qsizetype nextValue = 0;
    QString run;
    const auto currentFormat = [&] {
        QTextCharFormat charFormat;
        charFormat.setFont(font);
        charFormat.setForeground(color);
        charFormat.setFontWeight(bold ? QFont::Bold : font.weight());
        charFormat.setFontItalic(italic);
        return charFormat;
    };
    // Must run before a flag is switched, since currentFormat() reads the flags as they are at the
    // call.
    const auto flush = [&] {
        if (!run.isEmpty())
            text.append(run, currentFormat());
        run.clear();
    };
    for (qsizetype i = 0; i < format.size();) {
        const QStringView rest = QStringView(format).mid(i);
        // Tested before the single "*", which would otherwise match first and switch italic twice.
        if (rest.startsWith(u"**")) {
            flush();
            bold = !bold;
            i += 2;
        } else if (rest.startsWith(u'*')) {
            flush();
            italic = !italic;
            i += 1;
        } else if (rest.startsWith(u"%@") || rest.startsWith(u"%lld")) {
            // A placeholder beyond the last value inserts nothing, as QStringList::value() returns
            // an empty string there.
            run += values.value(nextValue++);
            i += rest.startsWith(u"%@") ? 2 : 4;
        } else {
            run += format.at(i);
            i += 1;
        }
    }
    flush();
    return text;
}

} // namespace ai::panel
