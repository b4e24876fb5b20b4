#pragma once

// Shared helpers of the typesetter tests: a math font, typesetting a formula, and reading runs.

#include "rendering/MathTypesetter.h"

#include <QFontDatabase>

namespace mathtest {

using namespace rendering;
using namespace rendering::MathTypesetter;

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
