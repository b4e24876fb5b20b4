// \left ... \right, the sized delimiters of the \big family and the drawn delimiter paths.

#include "rendering/MathTypesetter.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace rendering::MathTypesetter {

namespace delimiterDetail {

// The closing delimiters drawn as the mirror image of their opening twin.
QString openingTwin(const QString &delimiter)
{
    if (delimiter == QLatin1String(")"))
        return QStringLiteral("(");
    if (delimiter == QLatin1String("]"))
        return QStringLiteral("[");
    if (delimiter == QLatin1String("}"))
        return QStringLiteral("{");
    if (delimiter == QString(QChar(0x27E9)))
        return QString(QChar(0x27E8));
    if (delimiter == QString(QChar(0x230B)))
        return QString(QChar(0x230A));
    if (delimiter == QString(QChar(0x2309)))
        return QString(QChar(0x2308));
    // Empty tells drawDelimiter to draw the shape as given, without mirroring.
    return {};
}

// Strokes only: the caller picks pen and colour. Closing brackets have no branch here, so they
// must first be swapped for their opening twin, as drawDelimiter does.
QPainterPath delimiterPath(const QString &delimiter, const QRectF &rect, qreal lineWidth)
{
    const qreal x0 = rect.left();
    const qreal w = rect.width();
    const qreal h = rect.height();
    const qreal y0 = rect.top();
    // Insetting both ends by half the stroke keeps the pen's thickness within the top and bottom
    // of the rect.
    const qreal t = y0 + lineWidth / 2;
    const qreal u = rect.bottom() - lineWidth / 2;
    const qreal m = rect.center().y();
    QPainterPath path;
    if (delimiter == QLatin1String("(")) {
        path.moveTo(x0 + 0.9 * w, t);
        // The control points lie left of the rect, but the curve doesn't reach them: at its middle
        // x is (2 * 0.9 - 6 * 0.15) / 8 = 0.11 of the width, still inside.
        path.cubicTo(x0 - 0.15 * w, t + 0.2 * h, x0 - 0.15 * w, u - 0.2 * h, x0 + 0.9 * w, u);
    } else if (delimiter == QLatin1String("[")) {
        path.moveTo(x0 + 0.85 * w, t);
        path.lineTo(x0 + 0.25 * w, t);
        path.lineTo(x0 + 0.25 * w, u);
        path.lineTo(x0 + 0.85 * w, u);
    } else if (delimiter == QString(QChar(0x2308))) {
        path.moveTo(x0 + 0.85 * w, t);
        path.lineTo(x0 + 0.25 * w, t);
        path.lineTo(x0 + 0.25 * w, u);
    } else if (delimiter == QString(QChar(0x230A))) {
        path.moveTo(x0 + 0.25 * w, y0);
        path.lineTo(x0 + 0.25 * w, u);
        path.lineTo(x0 + 0.85 * w, u);
    } else if (delimiter == QLatin1String("{")) {
        // The brace's spine. The std::min caps tie the curves to the width once the brace is tall,
        // so that only the straight parts stretch: with w = 4.5 the end hooks take 0.1 * h = 2 at
        // h = 20, but stay at 4.5 for any h above 45.
        const qreal s = x0 + 0.5 * w;
        path.moveTo(x0 + 0.92 * w, t);
        path.cubicTo(x0 + 0.6 * w, t, s, t + std::min(0.3 * w, 0.03 * h), s, t + std::min(w, 0.1 * h));
        path.lineTo(s, m - std::min(w, 0.08 * h));
        path.cubicTo(s, m - std::min(0.3 * w, 0.02 * h), x0 + 0.3 * w, m, x0 + 0.08 * w, m);
        path.cubicTo(x0 + 0.3 * w, m, s, m + std::min(0.3 * w, 0.02 * h), s, m + std::min(w, 0.08 * h));
        path.lineTo(s, u - std::min(w, 0.1 * h));
        path.cubicTo(s, u - std::min(0.3 * w, 0.03 * h), x0 + 0.6 * w, u, x0 + 0.92 * w, u);
    } else if (delimiter == QString(QChar(0x27E8))) {
        path.moveTo(x0 + 0.85 * w, t);
        path.lineTo(x0 + 0.15 * w, m);
        path.lineTo(x0 + 0.85 * w, u);
    } else if (delimiter == QString(QChar(0x2016))) {
        path.moveTo(x0 + 0.25 * w, t);
        path.lineTo(x0 + 0.25 * w, u);
        path.moveTo(x0 + 0.75 * w, t);
        path.lineTo(x0 + 0.75 * w, u);
    } else if (delimiter == QLatin1String("/")) {
        path.moveTo(x0 + w, t);
        path.lineTo(x0, u);
    } else {
        // A single bar, for "|" and for every delimiter without a branch above. An empty string
        // would land here too, which is why fence skips those.
        path.moveTo(x0 + 0.5 * w, t);
        path.lineTo(x0 + 0.5 * w, u);
    }
    return path;
}

} // namespace delimiterDetail

using namespace delimiterDetail;

// Expects the parser just after \left. The content is typeset by a parser of its own, so this
// parser's position has to be moved past the construct by hand.
MathString leftRight(Parser &parser)
{
    const QString open = delimiterToken(parser);
    const qsizetype match = parser.matchingClose(QLatin1StringView("left"), QLatin1StringView("right"));
    // Without a matching \right the content runs to the end of the input and the closing side
    // stays empty.
    const qsizetype contentEnd = match >= 0 ? match : parser.count();
    Parser inner = parser.fresh(parser.slice(parser.position, contentEnd), parser.font, parser.display);
    const MathString content = typeset(inner);
    QString close;
    if (match >= 0) {
        parser.position = match + 6; // the backslash and "right"
        close = delimiterToken(parser);
    } else {
        parser.position = parser.count();
    }
    return fence(parser, content, open, close, parser.font);
}

// Consumes one delimiter and gives its text. Empty stands for the invisible ".", for the end of
// input and for a command that symbol() does not know, so callers can't tell these apart.
QString delimiterToken(Parser &parser)
{
    skipSpaces(parser);
    if (parser.atEnd())
        return {};
    const QStringView c = parser.at(parser.position++);
    if (c == u".")
        return {};
    if (c != u"\\")
        return c.toString();
    if (parser.atEnd())
        return {};
    // An escaped non-letter stands for itself, as in \{, except \|, which becomes the double bar.
    if (!parser.isLetter(parser.position)) {
        const QStringView next = parser.at(parser.position++);
        return next == u"|" ? QString(QChar(0x2016)) : next.toString();
    }
    return symbol(commandName(parser)).value_or(QString());
}

MathString fence(
    Parser &parser, const MathString &content, const QString &open, const QString &close, const QFont &font)
{
    const Typeset box = measure(content);
    MathString result;
    // Content up to 1.3 line spacings high gets ordinary glyphs; anything taller gets drawn images
    // that match its height.
    if (box.size.height() <= 1.3 * fontMetrics(font).lineSpacing()) {
        result.append(upright(open, font, parser.color));
        result.append(content);
        result.append(upright(close, font, parser.color));
        return result;
    }
    const qreal height = box.size.height() + 2;
    if (!open.isEmpty())
        result.append(delimiterImage(parser, open, font, height));
    result.append(content);
    if (!close.isEmpty())
        result.append(delimiterImage(parser, close, font, height));
    return result;
}

// The image is centred on the math axis: with an axis 4 above the baseline and a height of 30, it
// reaches 19 above and 11 below. When drawnConstruct can't get an image the result is empty, and
// the formula goes on without this delimiter.
MathString delimiterImage(Parser &parser, const QString &delimiter, const QFont &font, qreal height)
{
    const qreal pt = fontSize(font);
    // The extra 0.12 is a margin of 0.06 on either side, matching the rect's left offset below. A
    // brace at size 10 needs 4.5 + 1.2 = 5.7, rounded up to 6.
    const qreal width = delimiterWidth(delimiter) * pt + 0.12 * pt;
    const QSizeF size(std::ceil(width), std::ceil(height));
    const QColor color = parser.color;
    return drawnConstruct(parser, size, axisPlacement(font, size.height(), size.height() / 2), [&](QPainter &painter) {
        drawDelimiter(painter, delimiter, font, QRectF(0.06 * pt, 0, delimiterWidth(delimiter) * pt, height), color);
    });
}

void drawDelimiter(
    QPainter &painter, const QString &delimiter, const QFont &font, const QRectF &rect, const QColor &color)
{
    const qreal lineWidth = std::max<qreal>(fontSize(font) / 15, 1);
    painter.save();
    QPen pen(color, lineWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    QString shape = delimiter;
    const QString twin = openingTwin(delimiter);
    if (!twin.isEmpty()) {
        shape = twin;
        // Together with the negative scale this maps x to 2 * centre - x, a flip within the rect:
        // for a rect from 0.6 to 4.4, 0.6 lands on 4.4.
        painter.translate(2 * rect.center().x(), 0);
        painter.scale(-1, 1);
    }
    painter.drawPath(delimiterPath(shape, rect, lineWidth));
    painter.restore();
}

// Width as a multiple of the font size.
qreal delimiterWidth(const QString &delimiter)
{
    if (delimiter == QLatin1String("(") || delimiter == QLatin1String(")"))
        return 0.38;
    if (delimiter == QLatin1String("{") || delimiter == QLatin1String("}"))
        return 0.45;
    if (delimiter == QLatin1String("|"))
        return 0.2;
    return 0.32;
}

qreal sizedDelimiterFactor(const QString &name)
{
    // The longer prefixes must be tested first, since "bigg" also starts with "big". Prefix
    // matching lets suffixed names through: "Bigl" gives 1.35.
    if (name.startsWith(QLatin1String("bigg")) || name.startsWith(QLatin1String("Bigg")))
        return 1.6;
    if (name.startsWith(QLatin1String("Big")))
        return 1.35;
    if (name.startsWith(QLatin1String("big")))
        return 1.15;
    return 1.0;
}

// Unlike \left and \right, the size depends on the command alone, not on the content: \Big at size
// 12 sets a glyph at 16.2.
MathString sizedDelimiter(Parser &parser, const QString &name)
{
    const QString delimiter = delimiterToken(parser);
    const QFont font = withSize(parser.font, sizedDelimiterFactor(name) * fontSize(parser.font));
    return upright(delimiter, font, parser.color);
}

} // namespace rendering::MathTypesetter
