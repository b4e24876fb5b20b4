#pragma once

// MathTypesetter: our own typesetter for the LaTeX mathematics of AI answers and study notes. It
// turns the source of one formula into a MathString: letters, symbols and spaces as text runs, and
// two-dimensional constructs (fractions, radicals, script pairs, limits, stacks, boxes,
// environments, stretched delimiters) as images placed on the baseline or on the math axis (half
// the font's cap height). It never fails: what it does not know is shown literally.
//
// Thread: the GUI thread (fonts, text layout and images). No instances; the tables are built once
// on first use and only read afterwards. Nothing is cached between calls.
//
// Untrusted sources (AI answers) cannot exhaust the stack or memory: nesting deeper than
// kMaxDepth and images larger than the caps below are not typeset; the rest of the source shows
// as text instead. Nor can they keep the GUI thread: a formula past kMaxFormulaWork stops being
// typeset, and FormulaImage shows the whole of it as its source.

#include "rendering/MathEnvironmentLayout.h"
#include "rendering/MathString.h"
#include "rendering/MathTypesetterParser.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPair>
#include <QStringList>

#include <functional>
#include <optional>

class QPainter;

namespace rendering::MathTypesetter {

// Groups, commands and constructs nested deeper than this show the rest of their source as text.
inline constexpr int kMaxDepth = 40;
// A construct whose image would be larger shows its source as text.
inline constexpr qreal kMaxImageSide = 8192;
inline constexpr qreal kMaxImagePixels = 16.0 * 1024 * 1024;
// All images of one formula together (nested images each hold a copy of their contents).
inline constexpr qreal kMaxFormulaPixels = 32.0 * 1024 * 1024;

enum class Until { End, Brace };
enum class ScriptKind { Superscript, Subscript };
enum class ScriptShift { None, Baseline };
enum class LetterStyle { DoubleStruck, Script, Fraktur };

// The measurement of a MathString laid out on one line, able to draw it.
struct Typeset
{
    struct Placed
    {
        MathRun run;
        qreal x = 0;
        qreal ascent = 0; // of the run's own layout, above its (shifted) baseline
        QList<QGlyphRun> glyphs; // positions relative to the run's layout top-left
    };

    // Width and height of the used rectangle, each rounded up to a whole pixel.
    QSizeF size {0, 0};
    // From the top of the layout to the baseline; 0 when there is nothing.
    qreal baseline = 0;
    QList<Placed> placed;

    // Draws the glyphs and images with the layout's top-left corner at `topLeft`.
    void draw(QPainter &painter, const QPointF &topLeft) const;
};

// ---- Core: main loop, arguments, dispatcher ----

MathString typeset(Parser &parser, Until until = Until::End);
const QStringList &supportedEnvironments();
bool isSupportedEnvironment(const QString &name);

MathString group(Parser &parser);
MathString nextArgument(Parser &parser);
QString rawArgument(Parser &parser);
std::optional<QString> optionalArgument(Parser &parser);
QString commandName(Parser &parser);
void skipSpaces(Parser &parser);
MathString command(Parser &parser, bool afterOperand);
// Whether the dispatcher gives the command name a meaning of its own (a structural command, an
// accent or a key of the symbol map) rather than showing it literally.
bool isKnownCommand(const QString &name);

MathString upright(const QString &text, const QFont &font, const QColor &color);
MathString glyph(QStringView character, const QFont &font, const QColor &color);
Typeset measure(const MathString &string);
MathString attachment(const QImage &image, const QSizeF &size, const QFont &font, qreal baselineOffset);

// Font helpers: the size of a font in logical pixels, a copy at another size, and the metrics
// measured on the 72-dpi reference.
qreal fontSize(const QFont &font);
QFont withSize(QFont font, qreal size);
QFontMetricsF fontMetrics(const QFont &font);
QFont uprightFace(QFont font);
QFont italicFace(QFont font);
// Half the cap height: the height of the math axis above the baseline.
qreal mathAxis(const QFont &font);
// A transparent image of `size` logical pixels at the parser's pixel ratio, or none (and the
// parser's overflow flag set) when it or the formula's images together would exceed the caps.
std::optional<QImage> newImage(Parser &parser, const QSizeF &size);
// Draws a construct into a new image of `size` and returns it as an attachment at `baselineOffset`
// in the parser's font; empty (overflow flag set) past the caps.
MathString drawnConstruct(
    Parser &parser, const QSizeF &size, qreal baselineOffset, const std::function<void(QPainter &)> &draw);
// Offsets for the two placements of an image `height` tall.
qreal baselinePlacement(qreal height, qreal baselineFromTop);
qreal axisPlacement(const QFont &font, qreal height, qreal axisFromTop);

// ---- Vocabulary ----

const QList<QPair<QString, QString>> &symbolList();
std::optional<QString> symbol(const QString &name);
bool isRelation(const QString &name);
bool isBinaryOperator(const QString &name);
bool isLimitOperator(const QString &name);
bool isBigOperator(const QString &name);
bool isRelationCharacter(QStringView character);
bool isBinaryCharacter(QStringView character);
std::optional<QChar> accent(const QString &name);
QString styledLetters(const QString &text, LetterStyle style);
// The spacing commands (quad, qquad, enspace, thinspace).
std::optional<QString> spaceCommand(const QString &name);
MathString symbolCommand(Parser &parser, const QString &name, bool afterOperand);
MathString letterStyleCommand(Parser &parser, LetterStyle style);
MathString moduloCommand(Parser &parser, const QString &name);
MathString negation(Parser &parser);

// ---- Scripts, fractions, radicals and stacks ----

MathString attachScripts(Parser &parser, QChar marker);
MathString scripts(const MathString &content, ScriptKind kind, ScriptShift shift, const QFont &font);
MathString stackedScripts(Parser &parser, const MathString &superscript, const MathString &subscript);
MathString fraction(Parser &parser, const QString &name);
MathString binomial(Parser &parser);
MathString squareRoot(Parser &parser);
MathString radical(Parser &parser, const MathString &radicand);
MathString limitOperator(Parser &parser, const QString &name, const QString &text);
MathString stack(Parser &parser, const MathString &base, const std::optional<MathString> &over,
    const std::optional<MathString> &under);
MathString overUnderText(Parser &parser, const QString &name);
MathString boxed(Parser &parser, const MathString &content);
MathString line(Parser &parser, const QString &name);

// ---- Environments and delimiters ----

MathString environment(Parser &parser);
QList<QStringList> splitRows(const QString &body);
EnvironmentLayout layout(const QString &name, const QString &columnFormat);
MathString grid(
    Parser &parser, const QList<QList<MathString>> &cells, const EnvironmentLayout &layout, const QFont &font);
// Ascent and descent (both positive, down is positive) of one row of measured cells.
QPair<qreal, qreal> rowMetrics(const QList<Typeset> &row, const QFont &font);
MathString leftRight(Parser &parser);
QString delimiterToken(Parser &parser);
MathString fence(
    Parser &parser, const MathString &content, const QString &open, const QString &close, const QFont &font);
MathString delimiterImage(Parser &parser, const QString &delimiter, const QFont &font, qreal height);
void drawDelimiter(
    QPainter &painter, const QString &delimiter, const QFont &font, const QRectF &rect, const QColor &color);
qreal delimiterWidth(const QString &delimiter);
// The factor of a sized delimiter command (right, middle and the big family).
qreal sizedDelimiterFactor(const QString &name);
MathString sizedDelimiter(Parser &parser, const QString &name);

} // namespace rendering::MathTypesetter
