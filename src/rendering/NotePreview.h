#pragma once

// The note editor's read-only preview: the whole note with every formula typeset in line (display
// formulas at 1.15 times the size, without line breaks around them; delimiters not shown).
//
// Thread: GUI thread. Pure function; past the caps of MathRichText the rest shows as source.

#include "rendering/RichText.h"

#include <QColor>
#include <QFont>

namespace rendering::MathTypesetter {

RichText attributedText(const QString &note, const QFont &font, const QColor &label, qreal pixelRatio = 1);

} // namespace rendering::MathTypesetter
