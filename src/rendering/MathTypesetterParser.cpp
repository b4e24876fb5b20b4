/*
 * Builds parsers and reads their source by grapheme cluster. Both factory methods go through
 * makeParser, which splits the source into cluster offsets; at() turns two neighbouring offsets
 * into a view, and the character tests and matchingClose() work on such views. Indexes and the
 * position count clusters, not UTF-16 units. A fresh parser copies the pointers to the pixel and
 * work counters, so nested pieces draw on the same budget as their parent.
 */
#include "rendering/MathTypesetterParser.h"

#include "core/Graphemes.h"

namespace rendering::MathTypesetter {

namespace {

Parser makeParser(const QString &source, const QFont &font, bool display)
{
    Parser parser;
    parser.source = source;
    parser.bounds = core::graphemeBoundaries(source);
    parser.font = font;
    parser.display = display;
    return parser;
}

} // namespace

Parser Parser::forFormula(
    const QString &source, const QFont &font, const QColor &color, MathStyle style, qreal pixelRatio)
{
    QFont pointFont = font;
    // pixelSize() is -1 for a font set in points, so such a font passes through unchanged.
    if (font.pixelSize() > 0)
        pointFont.setPointSizeF(font.pixelSize());
    Parser parser = makeParser(source, pointFont, style == MathStyle::Display);
    parser.color = color;
    parser.pixelRatio = pixelRatio > 0 ? pixelRatio : 1;
    return parser;
}

Parser Parser::fresh(const QString &piece, const QFont &pieceFont, bool pieceDisplay) const
{
    Parser parser = makeParser(piece, pieceFont, pieceDisplay);
    parser.color = color;
    parser.pixelRatio = pixelRatio;
    parser.depth = depth + 1;
    parser.pixelsUsed = pixelsUsed;
    parser.work = work;
    return parser;
}

bool Parser::exhausted() const
{
    return *work > kMaxFormulaWork;
}

QStringView Parser::at(qsizetype index) const
{
    // The empty view makes is() and isLetter() false out of range, so loops may test an index at
    // the end.
    if (index < 0 || index >= count())
        return {};
    const qsizetype from = bounds[size_t(index)];
    return QStringView(source).mid(from, bounds[size_t(index) + 1] - from);
}

bool Parser::is(qsizetype index, char16_t c) const
{
    const QStringView character = at(index);
    return character.size() == 1 && character.front() == QChar(c);
}

bool Parser::isLetter(qsizetype index) const
{
    const QStringView character = at(index);
    if (character.isEmpty())
        return false;
    const QChar first = character.front();
    // A letter beyond the basic plane is a surrogate pair, and neither half counts as a letter
    // alone.
    if (first.isHighSurrogate() && character.size() > 1)
        return QChar::isLetter(QChar::surrogateToUcs4(first, character.at(1)));
    return first.isLetter();
}

QString Parser::slice(qsizetype from, qsizetype to) const
{
    from = qBound(qsizetype(0), from, count());
    to = qBound(from, to, count());
    return source.mid(bounds[size_t(from)], bounds[size_t(to)] - bounds[size_t(from)]);
}

qsizetype Parser::matchingClose(QLatin1StringView open, QLatin1StringView close) const
{
    int depth = 1;
    qsizetype index = position;
    while (index < count()) {
        if (!is(index, u'\\')) {
            ++index;
            continue;
        }
        const qsizetype slash = index++;
        // An escaped non-letter is skipped as a pair: in "\\right" the second backslash starts no
        // command.
        if (index < count() && !isLetter(index)) {
            ++index;
            continue;
        }
        const qsizetype nameStart = index;
        while (isLetter(index))
            ++index;
        const QString name = slice(nameStart, index);
        if (name == open) {
            ++depth;
        } else if (name == close) {
            // Returns the backslash, not the name, and leaves the position unmoved.
            if (depth == 1)
                return slash;
            --depth;
        }
    }
    return -1;
}

} // namespace rendering::MathTypesetter
