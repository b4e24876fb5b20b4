// \begin ... \end environments laid out as one drawn grid.

#include "core/Graphemes.h"
#include "rendering/MathTypesetter.h"

#include <QPainter>

#include <cmath>

namespace rendering::MathTypesetter {

namespace environmentDetail {

// The grapheme walker hands out whole characters, so only the first code point is tested: a letter
// with a combining mark still counts as a letter. A surrogate pair is joined before the test,
// because half of one has no letter category of its own. An empty view gives false.
bool environmentIsLetter(QStringView character)
{
    if (character.isEmpty())
        return false;
    const QChar first = character.front();
    if (first.isHighSurrogate() && character.size() > 1)
        return QChar::isLetter(QChar::surrogateToUcs4(first, character.at(1)));
    return first.isLetter();
}

// Both are offsets in the parser's own units and lie past the last character they cover: the body
// ends at the backslash of `\end`, the environment just after its closing brace.
struct BodyBounds
{
    qsizetype bodyEnd;
    qsizetype environmentEnd;
};

// From the position after the environment's arguments: where its body and its source end.
BodyBounds findEnd(const Parser &parser)
{
    // A negative result means no matching `\end`; body and environment then both run to the end of
    // the input.
    const qsizetype slash = parser.matchingClose(QLatin1StringView("begin"), QLatin1StringView("end"));
    if (slash < 0)
        return {parser.count(), parser.count()};
    // Skips the backslash and the three letters of `end`, then looks for the brace: with the slash
    // at 10 the search starts at 14. If no brace follows, `close` stops at the count and the `min`
    // below keeps the end inside the input.
    qsizetype close = slash + 1 + qsizetype(QLatin1StringView("end").size());
    while (close < parser.count() && !parser.is(close, u'}'))
        ++close;
    return {slash, std::min(close + 1, parser.count())};
}

// A row holding nothing but whitespace and `\hline` counts as blank. The cells are taken by value
// because the test removes text from them.
bool blankRow(const QStringList &row)
{
    for (QString cell : row) {
        cell.remove(QStringLiteral("\\hline"));
        if (!cell.trimmed().isEmpty())
            return false;
    }
    return true;
}

using Alignment = EnvironmentLayout::Alignment;

// Builds a layout that treats all columns alike. The lambdas capture by value, so they stay valid
// after this call, and a caller may replace them when its columns differ.
EnvironmentLayout makeLayout(
    Alignment alignment, qreal gap, const QString &left, const QString &right, bool cellsAreDisplay, qreal rowGap)
{
    EnvironmentLayout result;
    result.alignments = [alignment](int) { return alignment; };
    result.columnGap = [gap](int) { return gap; };
    result.left = left;
    result.right = right;
    result.cellsAreDisplay = cellsAreDisplay;
    result.rowGap = rowGap;
    return result;
}

} // namespace environmentDetail

using namespace environmentDetail;

// Expects the parser just past `\begin`. The name and arguments must be read before `findEnd`,
// which starts from the parser's position. The position then moves past the whole environment
// before the name is checked, so parsing resumes at the same place whether a grid or the upright
// source is returned.
MathString environment(Parser &parser)
{
    // `\begin` is six characters long, so this steps back to its backslash; the source shown for
    // an unsupported name then includes the command itself.
    const qsizetype start = std::max<qsizetype>(parser.position - 6, 0);
    QString name = rawArgument(parser);
    if (parser.is(parser.position, u'*')) {
        ++parser.position;
        name += QLatin1Char('*');
    }
    QString columnFormat;
    // These environments carry a further braced argument that has to be consumed here, or it would
    // land in the first cell. `layout` reads it for `array` and `subarray` only.
    if (name == QLatin1String("array") || name == QLatin1String("subarray") || name.startsWith(QLatin1String("alignat"))
        || name == QLatin1String("alignedat"))
        columnFormat = rawArgument(parser);
    (void)optionalArgument(parser);
    const BodyBounds bounds = findEnd(parser);
    const QString body = parser.slice(parser.position, bounds.bodyEnd);
    parser.position = bounds.environmentEnd;
    if (!isSupportedEnvironment(name))
        return upright(parser.slice(start, bounds.environmentEnd), parser.font, parser.color);

    const EnvironmentLayout environmentLayout = layout(name, columnFormat);
    const bool small = name == QLatin1String("smallmatrix") || name == QLatin1String("subarray");
    // Small cells shrink to 0.72 of the font but not below 8: size 12 gives 8.64, while size 10
    // would give 7.2 and is raised to 8. `grid` still gets the full-size font, so gaps and
    // delimiters do not shrink with the cells.
    const QFont cellFont
        = small ? withSize(parser.font, std::max<qreal>(8, 0.72 * fontSize(parser.font))) : parser.font;
    const bool cellDisplay = parser.display && environmentLayout.cellsAreDisplay;
    QList<QList<MathString>> cells;
    for (const QStringList &row : splitRows(body)) {
        QList<MathString> typesetRow;
        for (const QString &cell : row) {
            Parser inner = parser.fresh(cell, cellFont, cellDisplay);
            typesetRow.append(typeset(inner));
        }
        cells.append(typesetRow);
    }
    return grid(parser, cells, environmentLayout, parser.font);
}

QList<QStringList> splitRows(const QString &body)
{
    const core::GraphemeWalker characters(body);
    const qsizetype count = characters.count();
    const auto is = [&characters, count](
                        qsizetype index, QStringView text) { return index < count && characters.at(index) == text; };
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    int braces = 0;
    int environments = 0;
    qsizetype index = 0;
    while (index < count) {
        const QStringView c = characters.at(index);
        if (c == u"&" && braces == 0 && environments == 0) {
            row.append(cell);
            cell.clear();
            ++index;
        } else if (c == u"\\" && is(index + 1, u"\\") && braces == 0 && environments == 0) {
            row.append(cell);
            rows.append(row);
            row.clear();
            cell.clear();
            index += 2;
            // Blanks after a row break are dropped, and so is a bracketed length: after `\\[2pt]x`
            // reading goes on at `x` and the length is not used. Without a closing bracket the
            // index stops at the count.
            while (is(index, u" ") || is(index, u"\n"))
                ++index;
            if (is(index, u"[")) {
                while (index < count && !is(index, u"]"))
                    ++index;
                index = std::min(index + 1, count);
            }
        } else if (c == u"\\" && index + 1 < count && environmentIsLetter(characters.at(index + 1))) {
            // The command name is read whole, so only exactly `begin` and `end` change the nesting
            // depth, and a longer name starting with either does not.
            qsizetype end = index + 1;
            QString name;
            while (end < count && environmentIsLetter(characters.at(end)))
                name += characters.at(end++);
            if (name == QLatin1String("begin"))
                ++environments;
            else if (name == QLatin1String("end"))
                --environments;
            cell += QLatin1Char('\\') + name;
            index = end;
        } else if (c == u"\\" && index + 1 < count) {
            // A backslash and the character after it are copied as a pair, so `\{` leaves the
            // brace count alone and `\&` does not end a cell. A `\\` inside braces or a nested
            // environment also comes through here.
            cell += c;
            cell += characters.at(index + 1);
            index += 2;
        } else {
            if (c == u"{")
                ++braces;
            else if (c == u"}")
                --braces;
            cell += c;
            ++index;
        }
    }
    // The last row has no `\\` after it and is added here. A body that does end in `\\` leaves a
    // blank row behind, which is dropped, but the first row is kept even when blank.
    row.append(cell);
    rows.append(row);
    while (rows.size() > 1 && blankRow(rows.last()))
        rows.removeLast();
    return rows;
}

// The star is removed first, so starred and plain names share a layout. A name that matches no
// branch gets centered columns without delimiters.
EnvironmentLayout layout(const QString &name, const QString &columnFormat)
{
    QString key = name;
    key.remove(QLatin1Char('*'));
    const QString none;
    if (key == QLatin1String("aligned") || key == QLatin1String("align") || key == QLatin1String("alignat")
        || key == QLatin1String("alignedat") || key == QLatin1String("split") || key == QLatin1String("eqnarray")) {
        // Columns work in pairs, right-aligned then left-aligned. Column 1 has no gap before it,
        // so the two halves of an equation meet; column 2 starts the next pair, 1.5 font sizes
        // further on.
        EnvironmentLayout result = makeLayout(Alignment::Right, 0, none, none, true, 0.45);
        result.alignments = [](int column) { return column % 2 == 0 ? Alignment::Right : Alignment::Left; };
        result.columnGap = [](int column) { return column % 2 == 1 ? 0.0 : 1.5; };
        return result;
    }
    if (key == QLatin1String("gathered") || key == QLatin1String("gather") || key == QLatin1String("equation")
        || key == QLatin1String("multline") || key == QLatin1String("center"))
        return makeLayout(Alignment::Center, 1.0, none, none, true, 0.45);
    if (key == QLatin1String("cases"))
        return makeLayout(Alignment::Left, 1.0, QStringLiteral("{"), none, false, 0.35);
    if (key == QLatin1String("dcases"))
        return makeLayout(Alignment::Left, 1.0, QStringLiteral("{"), none, true, 0.35);
    if (key == QLatin1String("rcases"))
        return makeLayout(Alignment::Left, 1.0, none, QStringLiteral("}"), false, 0.35);
    if (key == QLatin1String("pmatrix"))
        return makeLayout(Alignment::Center, 1.0, QStringLiteral("("), QStringLiteral(")"), false, 0.35);
    if (key == QLatin1String("bmatrix"))
        return makeLayout(Alignment::Center, 1.0, QStringLiteral("["), QStringLiteral("]"), false, 0.35);
    if (key == QLatin1String("Bmatrix"))
        return makeLayout(Alignment::Center, 1.0, QStringLiteral("{"), QStringLiteral("}"), false, 0.35);
    if (key == QLatin1String("vmatrix"))
        return makeLayout(Alignment::Center, 1.0, QStringLiteral("|"), QStringLiteral("|"), false, 0.35);
    if (key == QLatin1String("Vmatrix"))
        return makeLayout(Alignment::Center, 1.0, QString(QChar(0x2016)), QString(QChar(0x2016)), false, 0.35);
    EnvironmentLayout result = makeLayout(Alignment::Center, 1.0, none, none, false, 0.35);
    if (key == QLatin1String("array") || key == QLatin1String("subarray")) {
        QList<Alignment> columns;
        // Characters other than `l`, `c` and `r` are passed over, so `c|r` describes two columns.
        // Columns beyond the described ones are centered.
        for (const QChar c : columnFormat) {
            if (c == QLatin1Char('l'))
                columns.append(Alignment::Left);
            else if (c == QLatin1Char('c'))
                columns.append(Alignment::Center);
            else if (c == QLatin1Char('r'))
                columns.append(Alignment::Right);
        }
        result.alignments
            = [columns](int column) { return column < columns.size() ? columns.at(column) : Alignment::Center; };
    }
    return result;
}

// Starts from the font's own ascent and descent, so a row of empty or low cells keeps a full
// line's height. With a font of 11 and 3, a cell 18 high whose baseline is at 14 makes the row 14
// and 4.
QPair<qreal, qreal> rowMetrics(const QList<Typeset> &row, const QFont &font)
{
    const QFontMetricsF metrics = fontMetrics(font);
    qreal ascent = metrics.ascent();
    qreal descent = metrics.descent();
    for (const Typeset &cell : row) {
        ascent = std::max(ascent, cell.baseline);
        descent = std::max(descent, cell.size.height() - cell.baseline);
    }
    return {ascent, descent};
}

// Measures all cells before drawing, since a column's width depends on each row. Rows may differ
// in length; a short one simply draws fewer cells. The drawing lambda can capture locals by
// reference because `drawnConstruct` runs it before returning.
MathString grid(
    Parser &parser, const QList<QList<MathString>> &cells, const EnvironmentLayout &layout, const QFont &font)
{
    const qreal pt = fontSize(font);
    QList<QList<Typeset>> measured;
    qsizetype columns = 0;
    for (const QList<MathString> &row : cells) {
        QList<Typeset> measuredRow;
        for (const MathString &cell : row)
            measuredRow.append(measure(cell));
        columns = std::max(columns, measuredRow.size());
        measured.append(measuredRow);
    }
    if (columns == 0)
        return {};
    QList<qreal> widths(columns, 0);
    for (const QList<Typeset> &row : measured) {
        for (qsizetype j = 0; j < row.size(); ++j)
            widths[j] = std::max(widths[j], row[j].size.width());
    }
    QList<qreal> xs(columns, 0);
    // With widths 10 and 20, a gap of 1.0 and a font size of 12, the columns start at 0 and 22 and
    // the content is 42 wide.
    for (qsizetype j = 1; j < columns; ++j)
        xs[j] = xs[j - 1] + widths[j - 1] + layout.columnGap(int(j)) * pt;
    const qreal contentWidth = xs.last() + widths.last();
    QList<QPair<qreal, qreal>> metrics;
    qreal contentHeight = 0;
    for (const QList<Typeset> &row : measured) {
        metrics.append(rowMetrics(row, font));
        contentHeight += metrics.last().first + metrics.last().second;
    }
    contentHeight += qreal(measured.size() - 1) * layout.rowGap * pt;
    const qreal left = layout.left.isEmpty() ? 0 : delimiterWidth(layout.left) * pt + 0.2 * pt;
    const qreal right = layout.right.isEmpty() ? 0 : delimiterWidth(layout.right) * pt + 0.2 * pt;
    // The extra 4 is a margin of 2 on each side, matching the 2 that the drawing below starts
    // from.
    const qreal width = std::ceil(contentWidth + left + right + 4);
    const qreal height = std::ceil(contentHeight + 4);
    const QColor color = parser.color;
    return drawnConstruct(
        parser, QSizeF(width, height), axisPlacement(font, height, height / 2), [&](QPainter &painter) {
            qreal top = 2;
            for (qsizetype i = 0; i < measured.size(); ++i) {
                const QList<Typeset> &row = measured[i];
                for (qsizetype j = 0; j < row.size(); ++j) {
                    const Typeset &cell = row[j];
                    qreal offset = 0;
                    switch (layout.alignments(int(j))) {
                    case EnvironmentLayout::Alignment::Left:
                        break;
                    case EnvironmentLayout::Alignment::Center:
                        offset = (widths[j] - cell.size.width()) / 2;
                        break;
                    case EnvironmentLayout::Alignment::Right:
                        offset = widths[j] - cell.size.width();
                        break;
                    }
                    // Lowering each cell by the row's ascent less its own baseline puts the row on
                    // one baseline: with a row ascent of 14, a cell whose baseline is at 10 is
                    // drawn 4 below the row's top.
                    cell.draw(painter, QPointF(2 + left + xs[j] + offset, top + metrics[i].first - cell.baseline));
                }
                top += metrics[i].first + metrics[i].second + layout.rowGap * pt;
            }
            if (!layout.left.isEmpty())
                drawDelimiter(painter, layout.left, font, QRectF(2, 2, left - 0.2 * pt, contentHeight), color);
            // Measured back from the rounded-up width, so the delimiter ends at the right margin:
            // width 60, `right` 8 and font size 10 give a box from 52 to 58.
            if (!layout.right.isEmpty())
                drawDelimiter(painter, layout.right, font,
                    QRectF(width - 2 - right + 0.2 * pt, 2, right - 0.2 * pt, contentHeight), color);
        });
}

} // namespace rendering::MathTypesetter
