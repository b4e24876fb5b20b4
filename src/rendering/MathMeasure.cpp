// Measuring and drawing typeset runs, font helpers and the image constructs' common steps.

#include "rendering/MathTypesetter.h"

#include <QHash>
#include <QPainter>
#include <QTextLayout>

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
    if (!std::isfinite(width) || !std::isfinite(height) || size.width() > kMaxImageSide || size.height() > kMaxImageSide
        || width * height > kMaxImagePixels || used + width * height > kMaxFormulaPixels) {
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
