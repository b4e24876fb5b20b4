#pragma once

// Shared helpers of the answer and note text tests: the body font and reading RichText pieces.

#include "rendering/FormulaObject.h"
#include "rendering/RichText.h"

#include <QFont>

namespace answertest {

inline QFont bodyFont(int pixels = 17)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    return font;
}

// The format of the piece holding `text`, or an invalid format.
inline QTextCharFormat formatOf(const rendering::RichText &rich, const QString &text)
{
    for (const rendering::RichText::Piece &piece : rich.pieces()) {
        if (piece.text.contains(text))
            return piece.format;
    }
    return {};
}

inline int formulaCount(const rendering::RichText &rich)
{
    int count = 0;
    for (const rendering::RichText::Piece &piece : rich.pieces()) {
        if (rendering::FormulaObject::isFormula(piece.format))
            count += int(piece.text.size());
    }
    return count;
}

// The text with every formula object put back as its source.
inline QString withSources(const rendering::RichText &rich)
{
    QString out;
    for (const rendering::RichText::Piece &piece : rich.pieces()) {
        if (rendering::FormulaObject::isFormula(piece.format))
            out += rendering::FormulaObject::source(piece.format).repeated(piece.text.size());
        else
            out += piece.text;
    }
    return out;
}

} // namespace answertest
