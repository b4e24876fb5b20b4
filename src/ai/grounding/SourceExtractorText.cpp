// The text rules of the extractor: normalisation, grading and the repeated header and footer lines.

#include "SourceExtractor.h"
#include "core/Graphemes.h"

#include <QChar>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace ai::grounding {

namespace {

// Blanks: the space separators and the tab, never a line break.
bool extractorIsBlank(char32_t c)
{
    return c == U'\t' || QChar::category(c) == QChar::Separator_Space;
}

bool extractorIsLineBreak(char32_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Every character these trims look at is in the Basic Multilingual Plane, so UTF-16 units do.
QStringView extractorTrimmed(QStringView text, bool lineBreaksToo)
{
    auto trims = [lineBreaksToo](QChar c) {
        return extractorIsBlank(c.unicode()) || (lineBreaksToo && extractorIsLineBreak(c.unicode()));
    };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && trims(text[begin]))
        ++begin;
    while (end > begin && trims(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

const QRegularExpression &extractorHyphenAtLineEnd()
{
    static const QRegularExpression expression(
        QStringLiteral("(\\p{Ll})-\\n(\\p{Ll})"), QRegularExpression::UseUnicodePropertiesOption);
    return expression;
}

// Runs of spaces, tabs and no-break spaces; a lone space is left alone, as its replacement would
// be itself (on a long page most matches would be such spaces).
const QRegularExpression &extractorBlankRun()
{
    static const QRegularExpression expression(
        QStringLiteral("[ \\t\\x{00A0}]{2,}|[\\t\\x{00A0}]"), QRegularExpression::UseUnicodePropertiesOption);
    return expression;
}

const QRegularExpression &extractorEmptyLineRun()
{
    static const QRegularExpression expression(
        QStringLiteral("\\n{3,}"), QRegularExpression::UseUnicodePropertiesOption);
    return expression;
}

// QtPdf gives a hyphen at a line end as U+FFFE and joins the two lines; the line break may or may
// not follow it.
const QRegularExpression &extractorLineEndHyphenMark()
{
    static const QRegularExpression expression(
        QStringLiteral("\\x{FFFE}\\n?"), QRegularExpression::UseUnicodePropertiesOption);
    return expression;
}

// Whether a line is shorter than 80 user-perceived characters, without laying out all of a long one:
// 80 whole clusters in a prefix settle it (the prefix's last cluster may be cut, so it is not counted).
bool extractorShortLine(QStringView piece)
{
    constexpr qsizetype limit = 80;
    if (piece.size() < limit)
        return true;
    constexpr qsizetype prefix = 1024;
    if (piece.size() > prefix && core::graphemeCount(piece.first(prefix)) - 1 >= limit)
        return false;
    return core::graphemeCount(piece) < limit;
}

} // namespace

QString SourceExtractor::normalize(const QString &text)
{
    QString result = text.normalized(QString::NormalizationForm_C);
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Back to the hyphen and line break the page shows, so the next step joins a broken word and
    // leaves "Grade A-" and "B" on their own lines; the mark itself never reaches a text.
    result.replace(extractorLineEndHyphenMark(), QStringLiteral("-\n"));
    result.replace(extractorHyphenAtLineEnd(), QStringLiteral("\\1\\2"));
    result.replace(extractorBlankRun(), QStringLiteral(" "));
    result.replace(extractorEmptyLineRun(), QStringLiteral("\n\n"));

    QString tidied;
    tidied.reserve(result.size());
    const QStringView view(result);
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = view.indexOf(QLatin1Char('\n'), start);
        tidied += extractorTrimmed(view.mid(start, (end < 0 ? view.size() : end) - start), false);
        if (end < 0)
            break;
        tidied += QLatin1Char('\n');
        start = end + 1;
    }
    return extractorTrimmed(tidied, true).toString();
}

QString SourceExtractor::trimmedText(QStringView text)
{
    return extractorTrimmed(text, true).toString();
}

ExtractionQuality SourceExtractor::quality(const QString &text, bool hasImages)
{
    qsizetype counted = 0;
    qsizetype bad = 0;
    for (char32_t c : QStringView(text).toUcs4()) {
        if (extractorIsBlank(c) || extractorIsLineBreak(c))
            continue;
        ++counted;
        if (c == 0xFFFD || (c >= 0xE000 && c <= 0xF8FF))
            ++bad;
    }
    if (counted <= 15)
        return ExtractionQuality::Empty;
    if (double(bad) / double(counted) > 0.3)
        return ExtractionQuality::Sparse;
    if (hasImages && counted < 120)
        return ExtractionQuality::Sparse;
    return ExtractionQuality::Good;
}

QSet<QString> SourceExtractor::repeatedLinesIn(const QStringList &rawPageTexts)
{
    QHash<QString, int> pagesHolding;
    for (const QString &raw : rawPageTexts) {
        QSet<QString> onThisPage;
        const QStringView view(raw);
        qsizetype start = 0;
        while (start <= view.size()) {
            qsizetype end = start;
            while (end < view.size() && !extractorIsLineBreak(view[end].unicode()))
                ++end;
            const QStringView piece = extractorTrimmed(view.mid(start, end - start), false);
            if (!piece.isEmpty() && extractorShortLine(piece))
                onThisPage.insert(piece.toString());
            // A CR LF pair is one break.
            if (end + 1 < view.size() && view[end] == QLatin1Char('\r') && view[end + 1] == QLatin1Char('\n'))
                ++end;
            start = end + 1;
        }
        for (const QString &line : onThisPage)
            ++pagesHolding[line];
    }
    const int threshold = int(std::floor(0.6 * double(rawPageTexts.size())));
    const int needed = std::max(threshold, 2);
    QSet<QString> repeated;
    for (auto it = pagesHolding.cbegin(); it != pagesHolding.cend(); ++it) {
        if (it.value() > needed)
            repeated.insert(it.key());
    }
    return repeated;
}

} // namespace ai::grounding
