// Measuring and drawing typeset runs, font helpers and the image constructs' common steps.

#include "rendering/MathTypesetter.h"

#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace rendering::MathTypesetter {

namespace measureDetail {

// Fonts are measured on a 72-dpi device so that a font's point size is its size in logical pixels.
const QPaintDevice *referenceDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(2835); // 72 dpi, rounded to whole dots per inch by Qt
        image.setDotsPerMeterY(2835);
        return image;
    }();
    return &device;
}

struct Shaped
{
    qreal width = 0;
    qreal ascent = 0;
    qreal descent = 0;
    QList<QGlyphRun> glyphs;
};

bool isMark(QChar c)
{
    return c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_Enclosing;
}

QRectF inkOf(const QGlyphRun &run, qsizetype index)
{
    return run.rawFont().boundingRect(run.glyphIndexes().at(index)).translated(run.positions().at(index));
}

bool sameGlyph(const QGlyphRun &left, qsizetype l, const QGlyphRun &right, qsizetype r)
{
    return left.glyphIndexes().at(l) == right.glyphIndexes().at(r) && left.positions().at(l) == right.positions().at(r)
        && left.rawFont() == right.rawFont();
}

// A combining accent is placed by the font: DejaVu Serif puts it at the height of a small letter
// when it has no anchor for the base, so over a tall letter (beta, theta) it runs into the top,
// and DejaVu Sans puts it far above upright letters. A mark that runs into its base's ink, or
// floats more than three gaps above it, is moved to a gap (a tenth of the font size) above the
// ink; a mark in between stays exactly where the font put it, so most accents draw as the font
// wants. Gives how far the highest mark's ink reaches above the layout's top (0 when none does).
qreal placeMarks(const QTextLayout &layout, const QString &text, QList<QGlyphRun> &glyphs, qreal gap)
{
    qreal above = 0;
    for (qsizetype base = 0; base < text.size();) {
        qsizetype end = base + 1;
        while (end < text.size() && isMark(text.at(end)))
            ++end;
        if (end == base + 1 || isMark(text.at(base))) {
            base = end;
            continue;
        }
        const QList<QGlyphRun> baseRuns = layout.glyphRuns(int(base), 1);
        const QList<QGlyphRun> clusterRuns = layout.glyphRuns(int(base), int(end - base));
        QRectF baseInk;
        for (const QGlyphRun &run : baseRuns) {
            for (qsizetype i = 0; i < run.glyphIndexes().size(); ++i)
                baseInk |= inkOf(run, i);
        }
        if (baseInk.isEmpty()) {
            base = end;
            continue;
        }
        // The cluster's glyphs that the base alone does not have are its marks, bottom one first;
        // the ones above it move with it.
        std::optional<qreal> shift;
        for (const QGlyphRun &run : clusterRuns) {
            for (qsizetype i = 0; i < run.glyphIndexes().size(); ++i) {
                bool ofBase = false;
                for (const QGlyphRun &own : baseRuns) {
                    for (qsizetype k = 0; k < own.glyphIndexes().size() && !ofBase; ++k)
                        ofBase = sameGlyph(run, i, own, k);
                }
                const QRectF ink = inkOf(run, i);
                if (ofBase || ink.isEmpty())
                    continue;
                if (!shift) {
                    const qreal clearance = baseInk.top() - ink.bottom();
                    shift = clearance > 0 && clearance <= 3 * gap ? 0 : clearance - gap;
                }
                above = std::max(above, -(ink.top() + *shift));
                if (*shift == 0)
                    continue;
                for (QGlyphRun &target : glyphs) {
                    QList<QPointF> positions = target.positions();
                    bool moved = false;
                    for (qsizetype k = 0; k < positions.size(); ++k) {
                        if (sameGlyph(target, k, run, i)) {
                            positions[k].ry() += *shift;
                            moved = true;
                        }
                    }
                    if (moved)
                        target.setPositions(positions);
                }
            }
        }
        base = end;
    }
    return above;
}

// Shaping the same text in the same font gives the same glyphs; formulas repeat their letters and
// operators, so shaped runs are kept (bounded) for the process's life.
const Shaped &shape(const QString &text, const QFont &font)
{
    static QHash<QString, Shaped> cache;
    const QString key = font.key() + QChar(0x1F) + text;
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    if (cache.size() > 20000)
        cache.clear();
    QString layoutText = text;
    for (QChar &c : layoutText) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    }
    QTextLayout layout(layoutText, font, referenceDevice());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(false);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    Shaped shaped;
    if (line.isValid()) {
        line.setLineWidth(1e6);
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
    if (line.isValid()) {
        shaped.width = line.horizontalAdvance();
        shaped.ascent = line.ascent();
        shaped.descent = line.descent();
        shaped.glyphs = layout.glyphRuns();
        if (std::any_of(text.cbegin(), text.cend(), isMark)) {
            const qreal above = placeMarks(layout, layoutText, shaped.glyphs, fontSize(font) / 10);
            if (above > 0) {
                // Accents must stay inside the layout: everything moves down by as much.
                shaped.ascent += above;
                for (QGlyphRun &run : shaped.glyphs) {
                    QList<QPointF> positions = run.positions();
                    for (QPointF &position : positions)
                        position.ry() += above;
                    run.setPositions(positions);
                }
            }
        }
    } else {
        const QFontMetricsF metrics(font, referenceDevice());
        shaped.ascent = metrics.ascent();
        shaped.descent = metrics.descent();
    }
    return *cache.insert(key, shaped);
}

} // namespace measureDetail

using namespace measureDetail;

Typeset measure(const MathString &string)
{
    Typeset result;
    qreal x = 0;
    qreal top = 0;
    qreal bottom = 0;
    bool any = false;
    for (const MathRun &run : string.runs()) {
        Typeset::Placed placed;
        placed.run = run;
        placed.x = x;
        if (run.isImage()) {
            top = std::max(top, run.baselineOffset + run.imageSize.height());
            bottom = std::max(bottom, -run.baselineOffset);
            x += run.imageSize.width() + run.kern;
        } else {
            const Shaped &shaped = shape(run.text, run.font);
            placed.ascent = shaped.ascent;
            placed.glyphs = shaped.glyphs;
            top = std::max(top, shaped.ascent + run.baselineOffset);
            bottom = std::max(bottom, shaped.descent - run.baselineOffset);
            x += shaped.width + run.kern;
        }
        any = true;
        result.placed.append(placed);
    }
    if (!any)
        return result;
    result.size = QSizeF(std::ceil(std::max<qreal>(x, 0)), std::ceil(top + bottom));
    result.baseline = top;
    return result;
}

void Typeset::draw(QPainter &painter, const QPointF &topLeft) const
{
    for (const Placed &item : placed) {
        const MathRun &run = item.run;
        if (run.isImage()) {
            const QRectF target(topLeft.x() + item.x,
                topLeft.y() + baseline - run.baselineOffset - run.imageSize.height(), run.imageSize.width(),
                run.imageSize.height());
            painter.drawImage(target, run.image);
            continue;
        }
        painter.setPen(run.color);
        const QPointF origin = topLeft + QPointF(item.x, baseline - run.baselineOffset - item.ascent);
        for (const QGlyphRun &glyphRun : item.glyphs)
            painter.drawGlyphRun(origin, glyphRun);
    }
}

MathString attachment(const QImage &image, const QSizeF &size, const QFont &font, qreal baselineOffset)
{
    return MathString::image(image, size, font, baselineOffset);
}

qreal fontSize(const QFont &font)
{
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return font.pointSizeF() > 0 ? font.pointSizeF() : 12;
}

QFont withSize(QFont font, qreal size)
{
    font.setPointSizeF(std::max<qreal>(size, 1));
    return font;
}

QFontMetricsF fontMetrics(const QFont &font)
{
    return QFontMetricsF(font, referenceDevice());
}

QFont uprightFace(QFont font)
{
    font.setItalic(false);
    return font;
}

QFont italicFace(QFont font)
{
    font.setItalic(true);
    font.setWeight(QFont::Normal);
    return font;
}

qreal mathAxis(const QFont &font)
{
    return fontMetrics(font).capHeight() / 2;
}

std::optional<QImage> newImage(Parser &parser, const QSizeF &size)
{
    const qreal ratio = parser.pixelRatio;
    const qreal width = std::ceil(std::max<qreal>(size.width(), 1) * ratio);
    const qreal height = std::ceil(std::max<qreal>(size.height(), 1) * ratio);
    const qreal used = parser.pixelsUsed ? *parser.pixelsUsed : 0;
    if (parser.exhausted() || !std::isfinite(width) || !std::isfinite(height) || size.width() > kMaxImageSide
        || size.height() > kMaxImageSide || width * height > kMaxImagePixels
        || used + width * height > kMaxFormulaPixels) {
        parser.overflow = true;
        return std::nullopt;
    }
    QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        parser.overflow = true;
        return std::nullopt;
    }
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    if (parser.pixelsUsed)
        *parser.pixelsUsed += width * height;
    *parser.work += width * height;
    return image;
}

MathString drawnConstruct(
    Parser &parser, const QSizeF &size, qreal baselineOffset, const std::function<void(QPainter &)> &draw)
{
    std::optional<QImage> image = newImage(parser, size);
    if (!image)
        return {};
    {
        QPainter painter(&*image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        draw(painter);
    }
    return attachment(*image, size, parser.font, baselineOffset);
}

qreal baselinePlacement(qreal height, qreal baselineFromTop)
{
    return -(height - baselineFromTop);
}

qreal axisPlacement(const QFont &font, qreal height, qreal axisFromTop)
{
    return mathAxis(font) - (height - axisFromTop);
}

} // namespace rendering::MathTypesetter
