#pragma once

// The note editor's read-only preview: the whole note with every formula typeset in line (display
// formulas at 1.15 times the size, without line breaks around them; delimiters not shown).
//
// Formulas drawn once are kept (bounded to MathRichText::kCacheKilobytes, least recently used
// dropped first) by their source, font, colour and pixel ratio, so the preview of a note drawn
// again typesets only the formulas that changed.
//
// Thread: GUI thread (the kept drawings are not shared between threads). Past the caps of
// MathRichText the rest shows as source.

#include "rendering/RichText.h"

#include <QColor>
#include <QFont>

namespace rendering::MathTypesetter {

RichText attributedText(const QString &note, const QFont &font, const QColor &label, qreal pixelRatio = 1);

// Drops the kept drawings (tests and benchmarks).
void clearPreviewCache();

} // namespace rendering::MathTypesetter
