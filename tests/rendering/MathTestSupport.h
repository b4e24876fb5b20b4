#pragma once

// Shared helpers of the typesetter tests: a math font, typesetting a formula, and reading runs.

#include "rendering/MathTypesetter.h"

#include <QFile>
#include <QFontDatabase>
#include <QStringList>

namespace mathtest {

using namespace rendering;
using namespace rendering::MathTypesetter;

#ifdef VARNEL_FORMULA_CORPUS
// The formulas of the corpus file, one per line, without blank lines and "#" comments; empty when
// the file cannot be read.
inline QStringList formulaCorpus()
{
    QFile file(QStringLiteral(VARNEL_FORMULA_CORPUS));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList formulas;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty() && !line.startsWith(QLatin1Char('#')))
            formulas.append(line);
    }
    return formulas;
}
#endif

inline QFont mathFont(qreal size)
{
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Serif"), QStringLiteral("STIXGeneral")});
    font.setPointSizeF(size);
    return font;
}

inline bool mathFontInstalled()
{
    return QFontDatabase::families().contains(QStringLiteral("STIXGeneral"));
}

inline MathString typesetFormula(
    const QString &source, MathStyle style = MathStyle::Inline, qreal size = 20, const QColor &color = Qt::black)
{
    Parser parser = Parser::forFormula(source, mathFont(size), color, style);
    return typeset(parser);
}

inline QString textOf(const MathString &string)
{
    return string.plainText();
}

// The run holding the first occurrence of `text`.
inline const MathRun *runWith(const MathString &string, const QString &text)
{
    for (const MathRun &run : string.runs()) {
        if (run.text.contains(text))
            return &run;
    }
    return nullptr;
}

} // namespace mathtest
