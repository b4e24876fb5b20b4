#include "PdfSelectionText.h"

#include "core/Graphemes.h"

namespace study {

QString cleanedSelectionText(const QString &raw, int maxCharacters)
{
    QString text = raw;
    const QChar brokenWord(0xFFFE);
    // A word broken at a line end comes back whole; a marker elsewhere stood for a plain hyphen.
    text.replace(QString(brokenWord) + QStringLiteral("\r\n"), QString());
    text.replace(QString(brokenWord) + QLatin1Char('\n'), QString());
    text.replace(brokenWord, QLatin1Char('-'));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text = text.trimmed();
    if (maxCharacters < 0)
        maxCharacters = 0;
    return core::graphemePrefix(text, maxCharacters);
}

} // namespace study
