/*
 * Places a drawn formula in a text document as an inline object. Everything needed for layout and
 * painting is computed once and stored in the character format. The layout later asks the handler
 * for a size and then has it draw, and both calls read that format back. The handler keeps no
 * state of its own, which lets a single instance serve many documents.
 */
#include "rendering/FormulaObject.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>

namespace rendering {

QTextCharFormat FormulaObject::format(
    const QImage &image, const QSizeF &size, qreal depth, const QFont &font, const QString &source)
{
    QTextCharFormat format;
    format.setObjectType(kObjectType);
    format.setFont(font);
    format.setProperty(kSourceProperty, source);
    format.setProperty(kImageProperty, image);
    format.setProperty(kSizeProperty, size);
    const qreal ascent = size.height() - depth;
    // Qt's own rule for centred objects uses the integer metrics of the format's font.
    const qreal halfX = QFontMetrics(font).xHeight() / 2.0;
    // The part below the baseline fits in the line's descent, so just the part above is reserved.
    if (depth <= QFontMetricsF(font).descent()) {
        format.setProperty(kBoxHeightProperty, std::max<qreal>(ascent, 0));
        format.setProperty(kDrawOffsetProperty, 0.0);
    } else {
        // A centred box reaches (box + halfX) / 2 above the baseline and (box - halfX) / 2 below
        // it, so it must satisfy both parts of the image. With ascent 10, depth 12 and halfX 4 the
        // box is max(16, 28) = 28, reaching 16 above and 12 below. The image then starts 16 - 10 =
        // 6 below the box top.
        const qreal box = std::max(2 * ascent - halfX, 2 * depth + halfX);
        format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        format.setProperty(kBoxHeightProperty, box);
        format.setProperty(kDrawOffsetProperty, (box + halfX) / 2 - ascent);
    }
    return format;
}

bool FormulaObject::isFormula(const QTextFormat &format)
{
    return format.objectType() == kObjectType;
}

QString FormulaObject::source(const QTextFormat &format)
{
    return format.stringProperty(kSourceProperty);
}

QSizeF FormulaObject::imageSize(const QTextFormat &format)
{
    return format.property(kSizeProperty).toSizeF();
}

qsizetype FormulaObject::imageBytes(const QTextFormat &format)
{
    if (!isFormula(format))
        return 0;
    return format.property(kImageProperty).value<QImage>().sizeInBytes();
}

void FormulaObject::install(QTextDocument *document)
{
    static FormulaObject handler;
    document->documentLayout()->registerHandler(kObjectType, &handler);
}

QSizeF FormulaObject::intrinsicSize(QTextDocument *, int, const QTextFormat &format)
{
    // The height is the reserved box, which may differ from the image's height.
    return {imageSize(format).width(), format.doubleProperty(kBoxHeightProperty)};
}

void FormulaObject::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int, const QTextFormat &format)
{
    const QImage image = format.property(kImageProperty).value<QImage>();
    if (image.isNull())
        return;
    const QSizeF size = imageSize(format);
    // Drawn at the image's logical size, not the size of `rect`, so a shallow formula can reach
    // below its box.
    painter->drawImage(QRectF(rect.topLeft() + QPointF(0, format.doubleProperty(kDrawOffsetProperty)), size), image);
}

} // namespace rendering
