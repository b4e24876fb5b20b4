#pragma once

// FormulaImage: one formula typeset by MathTypesetter and drawn into an image, with where the
// image stands against the baseline. The one place where answer and note formulas are drawn.
//
// Thread: GUI thread (fonts and painting). Never fails: past the caps it gives none and the caller
// shows the formula's source instead.

#include "rendering/MathTypesetterParser.h"

#include <QImage>
#include <QSizeF>

#include <memory>
#include <optional>

namespace rendering {

struct FormulaImage
{
    QImage image;
    QSizeF size; // logical pixels
    qreal baseline = 0; // from the image's top
    qreal depth() const { return size.height() - baseline; }

    // Counts every typeset call of this process (tests and benchmarks read it).
    static qint64 typesetCount();

    // Typesets `latex` and draws it. `budget` counts the device pixels of all images made for one
    // text (shared across its formulas); a formula that would exceed the typesetter's caps (its
    // work cap included) or the text's budget of `maxTextPixels` gives none. An empty formula gives an empty image.
    static std::optional<FormulaImage> draw(const QString &latex, const QFont &font, const QColor &color,
        MathTypesetter::MathStyle style, qreal pixelRatio, const std::shared_ptr<qreal> &budget, qreal maxTextPixels);
};

} // namespace rendering
