#pragma once

// MathRichText: note text with dollar formulas for the live formula editor. attributedText()
// renders every formula as an image object that keeps its source (FormulaObject, the source with
// its delimiters, e.g. "$x^2$"), except the formulas under the caret, which stay as source in the
// tint colour; beside the text it returns a segment map between source and displayed offsets.
// sourceText() turns displayed text back into the exact source.
//
// Offsets count UTF-16 code units. A carriage return, a paragraph separator or a frame marker of
// the source would be turned into a block break by QTextDocument; they are written as invisible
// objects that carry their own character, so the source round-trips.
//
// Untrusted text: past kMaxNoteFormulas formulas, or past kMaxNotePixels of formula images,
// the rest of the formulas are shown as source.
//
// Formula attachments drawn once are kept (bounded to kCacheKilobytes, least recently used dropped
// first) by their source, font, colour and pixel ratio, so rendering a note again typesets only
// the formulas that changed.
//
// Thread: GUI thread only (the kept attachments are not shared between threads).

#include "rendering/MathTypesetter.h"
#include "rendering/RichText.h"

#include <QColor>
#include <QFont>
#include <QList>

#include <optional>

class QTextDocument;

namespace rendering::MathRichText {

inline constexpr qsizetype kMaxNoteFormulas = 2000;
inline constexpr qreal kMaxNotePixels = 48.0 * 1024 * 1024;
inline constexpr qsizetype kCacheKilobytes = 64 * 1024;
// A kept formula drawing is reused, and a new one kept, only while the note's budget stays at or
// below this: there no image of the drawing can have been cut short by the budget (none is larger
// than kMaxImagePixels), so a kept drawing is exactly what drawing afresh gives.
inline constexpr qreal kExactDrawingBudget = MathTypesetter::kMaxFormulaPixels - MathTypesetter::kMaxImagePixels;

// The part of a kept drawing's key that its style makes. A note's formulas share one style, so it
// is made once for a run of formulas, not once per formula.
QString drawingStyleKey(const QFont &font, const QColor &label, qreal pixelRatio);

struct Segment
{
    qsizetype sourceLocation = 0;
    qsizetype sourceLength = 0;
    qsizetype displayLocation = 0;
    qsizetype displayLength = 0;
    bool isFormula = false;

    qsizetype sourceEnd() const { return sourceLocation + sourceLength; }
    qsizetype displayEnd() const { return displayLocation + displayLength; }
    friend bool operator==(const Segment &, const Segment &) = default;
};

// A selection in the source; none means no caret.
struct Selection
{
    qsizetype location = 0;
    qsizetype length = 0;
};

struct Style
{
    QFont font;
    QColor label;
    QColor tint;
    qreal pixelRatio = 1;
};

struct Rendered
{
    RichText text;
    QList<Segment> segments;
};

Rendered attributedText(const QString &source, std::optional<Selection> selection, const Style &style);

// The one-character attachment of a formula: its content typeset inline, drawn 2 pixels in on an
// image max(ceil(w) + 4, 8) wide and max(ceil(h), line height) tall whose bottom sits on the
// font's descent line. Past the caps none.
std::optional<RichText> formulaAttachment(
    const QString &latex, const QString &wholeSource, const Style &style, const std::shared_ptr<qreal> &budget);

// Drops the kept attachments (tests and benchmarks).
void clearAttachmentCache();

QString sourceText(const RichText &displayed);
QString sourceText(const QTextDocument &displayed);
// The segments of displayed text as it stands (a formula object is a formula segment whose source
// length is that of its source, everything else plain).
QList<Segment> displayedSegments(const QTextDocument &displayed);

qsizetype displayOffset(qsizetype sourceOffset, qsizetype displayedLength, const QList<Segment> &segments);
qsizetype sourceOffset(qsizetype displayOffset, const QList<Segment> &segments);

// Writes plain source text: block breaks for line feeds, invisible source-carrying objects for the
// characters QTextDocument would rewrite.
void appendPlain(RichText &output, const QString &text, const QTextCharFormat &format);

} // namespace rendering::MathRichText
