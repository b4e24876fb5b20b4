// Scripts, fractions, binomials, radicals, limit-style operators, stacks, boxes and lines.

#include "core/Graphemes.h"
#include "rendering/MathTypesetter.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace rendering::MathTypesetter {

namespace constructDetail {

// Scripts are 0.72 of the surrounding size but never under 8 points: a 20 point font gives 14.4, a
// 10 point font gives 8 rather than 7.2.
qreal scriptSize(const QFont &font)
{
    return std::max<qreal>(8, 0.72 * fontSize(font));
}

// Every run's size limited to `limit`, and never below `floor`.
MathString clampedSizes(MathString piece, qreal limit, qreal floor)
{
    // The floor is applied last, so it wins when the limit lies below it: a limit of 6.8 with a
    // floor of 7 gives 7.
    piece.transformFonts(
        [limit, floor](QFont &font) { font = withSize(font, std::max(floor, std::min(fontSize(font), limit))); });
    return piece;
}

MathString typesetPiece(Parser &parser, const QString &source, const QFont &font, bool display)
{
    // The piece gets a parser of its own, with its own font and display flag; the caller has
    // already read the source out of the outer parser with rawArgument.
    Parser inner = parser.fresh(source, font, display);
    return typeset(inner);
}

QPen labelPen(const QColor &color, qreal width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

struct TwoParts
{
    Typeset top;
    Typeset bottom;
};

TwoParts fractionParts(Parser &parser, qreal scale)
{
    // The limit follows the surrounding font, so at 20 points a scale of 0.85 caps the runs of
    // both parts at 17.
    const qreal limit = scale * fontSize(parser.font);
    // Reading an argument moves the parser on, so the numerator has to be read before the
    // denominator.
    const QString numerator = rawArgument(parser);
    const QString denominator = rawArgument(parser);
    return {measure(clampedSizes(typesetPiece(parser, numerator, parser.font, false), limit, 7)),
        measure(clampedSizes(typesetPiece(parser, denominator, parser.font, false), limit, 7))};
}

// The seven characters "\limits" at the position.
bool limitsAhead(const Parser &parser)
{
    static const QString limits = QStringLiteral("\\limits");
    // Without this check a formula ending in a shorter command would be compared past its end.
    if (parser.position + limits.size() > parser.count())
        return false;
    for (qsizetype index = 0; index < limits.size(); ++index) {
        if (!parser.is(parser.position + index, limits.at(index).unicode()))
            return false;
    }
    return true;
}

} // namespace constructDetail

using namespace constructDetail;

// The parser must already stand behind the marker, because the first argument is read straight
// from its position. One script becomes shifted text; a superscript and subscript together become
// one drawn image.
MathString attachScripts(Parser &parser, QChar marker)
{
    const MathString first = nextArgument(parser);
    const char16_t other = marker == QLatin1Char('^') ? u'_' : u'^';
    // Spaces are skipped on a copy of the position, so they stay unread when no second script
    // follows.
    qsizetype look = parser.position;
    while (parser.is(look, u' '))
        ++look;
    // Only the opposite marker makes a pair. In "x^a^b" the second "^" does not match, so "a" is
    // returned as a single script and the parser stays in front of that "^".
    if (!parser.is(look, other)) {
        const ScriptKind kind = marker == QLatin1Char('^') ? ScriptKind::Superscript : ScriptKind::Subscript;
        return scripts(first, kind, ScriptShift::Baseline, parser.font);
    }
    parser.position = look + 1;
    const MathString second = nextArgument(parser);
    // Sorting by marker makes "x_i^2" and "x^2_i" give the same stack.
    const MathString &superscript = marker == QLatin1Char('^') ? first : second;
    const MathString &subscript = marker == QLatin1Char('^') ? second : first;
    // No baseline shift is asked for here, since stackedScripts sets the heights itself and a
    // shift would count twice.
    return stackedScripts(parser, scripts(superscript, ScriptKind::Superscript, ScriptShift::None, parser.font),
        scripts(subscript, ScriptKind::Subscript, ScriptShift::None, parser.font));
}

MathString scripts(const MathString &content, ScriptKind kind, ScriptShift shift, const QFont &font)
{
    const qreal pt = fontSize(font);
    const qreal ratio = scriptSize(font) / pt;
    qreal move = 0;
    // At 20 points a superscript rises by 7.2 and a subscript sinks by 3.6; with no shift the runs
    // are only scaled.
    if (shift == ScriptShift::Baseline)
        move = kind == ScriptKind::Superscript ? 0.36 * pt : -0.18 * pt;
    MathString result = content;
    result.transformRuns([pt, ratio, move](MathRun &run) {
        // Runs larger than the surrounding font, such as an enlarged operator, are first cut to
        // its size, then scaled and kept at 8 or more.
        run.font = withSize(run.font, std::max<qreal>(8, ratio * std::min(fontSize(run.font), pt)));
        // Offsets already in the content shrink with it, so nested scripts keep their proportions:
        // at 20 points an inner offset of 7.2 in a superscript becomes 7.2 + 0.72 * 7.2 = 12.384.
        run.baselineOffset = move + ratio * run.baselineOffset;
    });
    return result;
}

MathString stackedScripts(Parser &parser, const MathString &superscript, const MathString &subscript)
{
    const qreal pt = fontSize(parser.font);
    const Typeset upper = measure(superscript);
    const Typeset lower = measure(subscript);
    const qreal up = 0.44 * pt;
    const qreal down = 0.3 * pt;
    const QFontMetricsF metrics = fontMetrics(parser.font);
    // This is the baseline's distance from the image top. It covers the font's ascent and the
    // raised superscript, whose top would otherwise be cut off: at 20 points, a superscript
    // baseline of 11 and an ascent of 18 give max(18, 19.8), rounded up to 20.
    const qreal b = std::ceil(std::max(metrics.ascent(), upper.baseline + up));
    const qreal height = std::ceil(std::max(b + down + lower.size.height() - lower.baseline, b + metrics.descent()));
    const qreal width = std::ceil(std::max(upper.size.width(), lower.size.width())) + 1;
    // Both scripts start at x = 0, so they stand directly above each other. The painting function
    // refers to local variables and must therefore run before this method returns.
    return drawnConstruct(parser, QSizeF(width, height), baselinePlacement(height, b), [&](QPainter &painter) {
        upper.draw(painter, QPointF(0, b - up - upper.baseline));
        lower.draw(painter, QPointF(0, b + down - lower.baseline));
    });
}

MathString fraction(Parser &parser, const QString &name)
{
    // The condition groups as (dfrac or display), so either one selects the larger scale.
    const qreal scale = name == QLatin1String("dfrac") || parser.display ? 0.95 : 0.85;
    const TwoParts parts = fractionParts(parser, scale);
    const Typeset &numerator = parts.top;
    const Typeset &denominator = parts.bottom;
    const qreal width = std::max(numerator.size.width(), denominator.size.width()) + 6;
    const qreal height = numerator.size.height() + denominator.size.height() + 3;
    // The bar runs through the middle of the 3 point gap. Parts 14 and 16 high give a height of
    // 33, the bar at 15.5 and the denominator from 17.
    const qreal barY = numerator.size.height() + 1.5;
    const qreal barWidth = std::max<qreal>(fontSize(parser.font) / 17, 1);
    const QColor color = parser.color;
    return drawnConstruct(
        parser, QSizeF(width, height), axisPlacement(parser.font, height, barY), [&](QPainter &painter) {
            numerator.draw(painter, QPointF((width - numerator.size.width()) / 2, 0));
            denominator.draw(painter, QPointF((width - denominator.size.width()) / 2, numerator.size.height() + 3));
            painter.setPen(QPen(color, barWidth));
            painter.drawLine(QPointF(1, barY), QPointF(width - 1, barY));
        });
}

MathString binomial(Parser &parser)
{
    const TwoParts parts = fractionParts(parser, 0.85);
    const Typeset &upper = parts.top;
    const Typeset &lower = parts.bottom;
    const qreal width = std::max(upper.size.width(), lower.size.width()) + 6;
    const qreal height = upper.size.height() + lower.size.height() + 4;
    // There is no bar, so the middle of the 4 point gap is passed as the line to align on, which
    // holds for parts of unequal height too.
    const MathString image = drawnConstruct(parser, QSizeF(width, height),
        axisPlacement(parser.font, height, upper.size.height() + 2), [&](QPainter &painter) {
            upper.draw(painter, QPointF((width - upper.size.width()) / 2, 0));
            lower.draw(painter, QPointF((width - lower.size.width()) / 2, upper.size.height() + 4));
        });
    // An empty drawing is passed on as empty, so no parentheses appear around nothing.
    if (image.isEmpty())
        return {};
    return fence(parser, image, QStringLiteral("("), QStringLiteral(")"), parser.font);
}

MathString squareRoot(Parser &parser)
{
    const std::optional<QString> index = optionalArgument(parser);
    const QString radicandSource = rawArgument(parser);
    const MathString root = radical(parser, typesetPiece(parser, radicandSource, parser.font, parser.display));
    // An empty index counts as none, and an index is not shown without its root.
    if (!index || index->isEmpty() || root.isEmpty())
        return root;
    const MathString small
        = typesetPiece(parser, *index, withSize(parser.font, scriptSize(parser.font)), parser.display);
    // The index is reduced twice, once by its starting font and once here: at 20 points it is
    // typeset at 14.4 and ends near 10.4.
    MathString result = scripts(small, ScriptKind::Superscript, ScriptShift::Baseline, parser.font);
    // The negative kern pulls the root sign back towards the index, by 4 at 20 points. An empty
    // result has no last run to set it on.
    if (!result.isEmpty())
        result.runs().last().kern = -0.2 * fontSize(parser.font);
    result.append(root);
    return result;
}

MathString radical(Parser &parser, const MathString &radicand)
{
    const qreal pt = fontSize(parser.font);
    const Typeset content = measure(clampedSizes(radicand, pt, 7));
    // The sign is at least one text line high, so roots of low content do not shrink with it.
    const qreal h = std::max(content.size.height(), fontMetrics(parser.font).lineSpacing());
    const qreal sign = 0.62 * pt;
    const qreal lineWidth = std::max<qreal>(pt / 17, 1);
    const qreal width = content.size.width() + sign + 5;
    const qreal height = h + 4;
    const QColor color = parser.color;
    return drawnConstruct(
        parser, QSizeF(width, height), baselinePlacement(height, content.baseline + 4), [&](QPainter &painter) {
            // The content starts 4 below the top to leave room for the overline at 2.5; the
            // baseline passed above includes the same 4, and the two must change together.
            content.draw(painter, QPointF(2 + sign, 4));
            QPainterPath path(QPointF(0, 0.62 * height));
            path.lineTo(0.25 * sign, 0.55 * height);
            path.lineTo(0.55 * sign, height - 1);
            path.lineTo(sign, 2.5);
            path.lineTo(width - 1, 2.5);
            QPen pen(color, lineWidth);
            pen.setJoinStyle(Qt::RoundJoin);
            painter.setPen(pen);
            // The path is open, and a brush would fill the area it encloses.
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(path);
        });
}

MathString limitOperator(Parser &parser, const QString &name, const QString &text)
{
    const qreal pt = fontSize(parser.font);
    const QFont operatorFont = parser.display && isBigOperator(name) ? withSize(parser.font, 1.45 * pt) : parser.font;
    const MathString base = upright(text, operatorFont, parser.color);
    // Outside display style nothing more is read, so a following "_" or "^" is left to the caller.
    if (!parser.display)
        return base;
    std::optional<MathString> over;
    std::optional<MathString> under;
    const QFont limitFont = withSize(parser.font, scriptSize(parser.font));
    // Limits may come in either order, each once; a second "_" or "^" ends the loop unread. Spaces
    // passed on the way stay consumed.
    for (;;) {
        while (parser.is(parser.position, u' '))
            ++parser.position;
        if (limitsAhead(parser)) {
            // Seven is the length of "\limits" and must match the text limitsAhead compares.
            parser.position += 7;
            continue;
        }
        if (parser.is(parser.position, u'_') && !under) {
            ++parser.position;
            under = typesetPiece(parser, rawArgument(parser), limitFont, false);
            continue;
        }
        if (parser.is(parser.position, u'^') && !over) {
            ++parser.position;
            over = typesetPiece(parser, rawArgument(parser), limitFont, false);
            continue;
        }
        break;
    }
    if (!over && !under)
        return base;
    return stack(parser, base, over, under);
}

MathString stack(Parser &parser, const MathString &base, const std::optional<MathString> &over,
    const std::optional<MathString> &under)
{
    const Typeset baseBox = measure(base);
    const Typeset overBox = over ? measure(*over) : Typeset();
    const Typeset underBox = under ? measure(*under) : Typeset();
    const qreal top = over ? overBox.size.height() + 1 : 0;
    const qreal bottom = under ? underBox.size.height() + 1 : 0;
    qreal w = baseBox.size.width();
    if (over)
        w = std::max(w, overBox.size.width());
    if (under)
        w = std::max(w, underBox.size.width());
    w = std::max<qreal>(w, 0);
    const qreal width = std::ceil(w + 2);
    const qreal height = std::ceil(baseBox.size.height() + top + bottom);
    // The baseline moves down by whatever stands above, so the base stays on the text line: an
    // upper part 10 high and a base baseline of 15 give 10 + 1 + 15 = 26.
    return drawnConstruct(
        parser, QSizeF(width, height), baselinePlacement(height, top + baseBox.baseline), [&](QPainter &painter) {
            if (over)
                overBox.draw(painter, QPointF((w + 2 - overBox.size.width()) / 2, 0));
            baseBox.draw(painter, QPointF((w + 2 - baseBox.size.width()) / 2, top));
            if (under)
                underBox.draw(painter, QPointF((w + 2 - underBox.size.width()) / 2, top + baseBox.size.height() + 1));
        });
}

MathString overUnderText(Parser &parser, const QString &name)
{
    // The small part comes first in the source, ahead of its base.
    const QString smallSource = rawArgument(parser);
    const MathString small
        = typesetPiece(parser, smallSource, withSize(parser.font, scriptSize(parser.font)), parser.display);
    const MathString base = nextArgument(parser);
    if (name == QLatin1String("underset"))
        return stack(parser, base, std::nullopt, small);
    return stack(parser, base, small, std::nullopt);
}

MathString boxed(Parser &parser, const MathString &content)
{
    const Typeset box = measure(content);
    const qreal padding = 0.25 * fontSize(parser.font);
    const qreal width = std::ceil(box.size.width() + 2 * padding);
    const qreal height = std::ceil(box.size.height() + 2 * padding);
    const QColor color = parser.color;
    return drawnConstruct(
        parser, QSizeF(width, height), baselinePlacement(height, padding + box.baseline), [&](QPainter &painter) {
            box.draw(painter, QPointF(padding, padding));
            painter.setPen(QPen(color, 1));
            painter.setBrush(Qt::NoBrush);
            // A pen 1 wide reaches half a point to both sides of its path, so the half point inset
            // keeps the whole frame inside the image.
            painter.drawRect(QRectF(0.5, 0.5, width - 1, height - 1));
        });
}

MathString line(Parser &parser, const QString &name)
{
    const QChar mark = name == QLatin1String("underline") ? QChar(0x0332) : QChar(0x0305);
    MathString result = nextArgument(parser);
    result.transformRuns([mark](MathRun &run) {
        // An image run has no text to carry the combining mark and is left without a line.
        if (run.isImage())
            return;
        const core::GraphemeWalker characters(run.text);
        QString lined;
        // The mark follows whole graphemes, not single UTF-16 units, which would split surrogate
        // pairs. Spaces get none, so the line breaks between words.
        for (qsizetype index = 0; index < characters.count(); ++index) {
            const QStringView character = characters.at(index);
            lined += character;
            if (!character.front().isSpace())
                lined += mark;
        }
        run.text = lined;
    });
    return result;
}

} // namespace rendering::MathTypesetter
