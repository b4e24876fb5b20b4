#include "SearchFold.h"

namespace core {

namespace {

// Marks that a diacritic-insensitive comparison ignores: the combining diacritical blocks and the
// kana voicing marks. Other non-spacing marks (Indic vowel signs, viramas) carry meaning and stay.
bool isDiacritic(char32_t c)
{
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF)
        || (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F) || c == 0x3099 || c == 0x309A;
}

bool isWidthVariant(char32_t c)
{
    return c == 0x3000 || (c >= 0xFF01 && c <= 0xFFEE);
}

QString foldWidth(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isWidthVariant(c.unicode()))
            out += QString(c).normalized(QString::NormalizationForm_KC);
        else
            out += c;
    }
    // Half-width katakana with a separate voicing mark compose into one full-width letter.
    return out.normalized(QString::NormalizationForm_C);
}

QString stripDiacritics(QStringView text)
{
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const QChar c = decomposed[i];
        if (c.isHighSurrogate() && i + 1 < decomposed.size() && decomposed[i + 1].isLowSurrogate()) {
            const char32_t scalar = QChar::surrogateToUcs4(c, decomposed[i + 1]);
            if (!isDiacritic(scalar)) {
                out += c;
                out += decomposed[i + 1];
            }
            ++i;
            continue;
        }
        if (!isDiacritic(c.unicode()))
            out += c;
    }
    return out.normalized(QString::NormalizationForm_C);
}

} // namespace

QString fold(QStringView text, FoldOptions options)
{
    // Case folding last: a precomposed capital such as U+0130 only becomes a plain letter once its
    // dot is gone, and simple case folding leaves it alone before that.
    QString out = text.toString();
    if (options & FoldOption::Width)
        out = foldWidth(out);
    if (options & FoldOption::Diacritics)
        out = stripDiacritics(out);
    if (options & FoldOption::Case)
        out = out.toCaseFolded();
    return out;
}

QString foldedQuery(QStringView query)
{
    return foldForSearch(query.trimmed());
}

} // namespace core
