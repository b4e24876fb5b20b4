#pragma once

// One run of typeset mathematics: a stretch of text in one font and colour, or one drawn construct
// (an image) standing in the line like a character.
//
// Sizes are logical pixels. Fonts carry their size as a point size that the typesetter measures on
// a 72-dpi reference, so one point is one logical pixel whatever the screen; draw runs through
// MathTypesetter::Typeset, never by handing the font to a widget.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSizeF>
#include <QString>

namespace rendering {

struct MathRun
{
    enum class Kind { Text, Image };

    Kind kind = Kind::Text;
    // Text runs: the characters. Image runs: one object replacement character U+FFFC.
    QString text;
    QFont font;
    QColor color;
    // Distance the run is raised above the line's baseline (negative values lower it). For an
    // image it is where the image's bottom edge sits relative to the baseline.
    qreal baselineOffset = 0;
    // Extra advance after the run's last character (negative pulls the next run closer).
    qreal kern = 0;
    // Image runs: the bitmap (its device pixel ratio set) and its size in logical pixels.
    QImage image;
    QSizeF imageSize;

    bool isImage() const { return kind == Kind::Image; }
};

} // namespace rendering
