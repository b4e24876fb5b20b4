/*
 * Turns LaTeX into a transparent image with a logical size and a baseline. The source is parsed
 * and typeset, measured, widened by the ink that sticks out of the measured box, checked against
 * the size and pixel limits, and then painted. The limits are tested before the image is
 * allocated. A caller that passes the same budget for several formulas makes them draw on one
 * shared pixel count, which grows after each image drawn here.
 */
#include "rendering/FormulaImage.h"

#include "rendering/MathTypesetter.h"

#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>

#include <atomic>
#include <cmath>

namespace rendering {

namespace {

// Atomic, so it can be read while another thread draws. It goes up at the start of `draw`, so
// attempts that end without an image count too.
std::atomic<qint64> formulaImageTypesetCount {0};

// How far the ink of the text runs reaches past the laid-out box, as margins to add: an italic
// letter's overhang on the sides in full, a little above and below (a mark the shaper lifts far
// above the line is not allowed to stretch the line).
QMarginsF inkOverhang(const MathTypesetter::Typeset &laidOut)
{
    // Starting from the laid-out box means glyphs that stay inside it add no margin.
    QRectF ink(QPointF(0, 0), laidOut.size);
    for (const MathTypesetter::Typeset::Placed &item : laidOut.placed) {
        if (item.run.isImage())
            continue;
        // The item's top-left corner, to which the glyph positions are added. With a baseline of
        // 20, an offset of 5 and an ascent of 12 it lies at y = 3.
        const QPointF origin(item.x, laidOut.baseline - item.run.baselineOffset - item.ascent);
        for (const QGlyphRun &glyphs : item.glyphs) {
            const QRawFont font = glyphs.rawFont();
            const QList<quint32> indexes = glyphs.glyphIndexes();
            const QList<QPointF> positions = glyphs.positions();
            for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i) {
                const QRectF box = font.boundingRect(indexes[i]);
                if (!box.isEmpty())
                    ink |= box.translated(origin + positions[i]);
            }
        }
    }
    constexpr qreal kMaxVertical = 2;
    // Margins are rounded up to whole logical pixels. Ink starting at -1.3 gives a left margin of
    // 2, while ink reaching 5 above the box is held to 2.
    return QMarginsF(std::ceil(std::max<qreal>(0, -ink.left())),
        std::ceil(std::clamp<qreal>(-ink.top(), 0, kMaxVertical)),
        std::ceil(std::max<qreal>(0, ink.right() - laidOut.size.width())),
        std::ceil(std::clamp<qreal>(ink.bottom() - laidOut.size.height(), 0, kMaxVertical)));
}

} // namespace

qint64 FormulaImage::typesetCount()
{
    return formulaImageTypesetCount.load();
}

std::optional<FormulaImage> FormulaImage::draw(const QString &latex, const QFont &font, const QColor &color,
    MathTypesetter::MathStyle style, qreal pixelRatio, const std::shared_ptr<qreal> &budget, qreal maxTextPixels)
{
    ++formulaImageTypesetCount;
    MathTypesetter::Parser parser = MathTypesetter::Parser::forFormula(latex, font, color, style, pixelRatio);
    // The parser gets the caller's own counter, not a copy.
    if (budget)
        parser.pixelsUsed = budget;
    const MathString typeset = MathTypesetter::typeset(parser);
    if (parser.exhausted())
        return std::nullopt;
    const MathTypesetter::Typeset laidOut = MathTypesetter::measure(typeset);
    FormulaImage result;
    // An empty formula succeeds with a null image and zero size, which callers can tell apart from
    // the missing result of a refused one.
    if (laidOut.size.isEmpty())
        return result;
    const QMarginsF overhang = inkOverhang(laidOut);
    result.size = laidOut.size.grownBy(overhang);
    // The top margin pushes the content down, so the baseline moves with it.
    result.baseline = laidOut.baseline + overhang.top();
    const qreal width = std::ceil(result.size.width() * pixelRatio);
    const qreal height = std::ceil(result.size.height() * pixelRatio);
    // Read after typesetting, so it includes whatever has been added to the shared counter by
    // then.
    const qreal used = budget ? *budget : 0;
    // The side limits apply to logical pixels, the area and budget limits to device pixels. They
    // also come before the casts to `int` below.
    if (result.size.width() > MathTypesetter::kMaxImageSide || result.size.height() > MathTypesetter::kMaxImageSide
        || width * height > MathTypesetter::kMaxImagePixels || used + width * height > maxTextPixels)
        return std::nullopt;
    QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is copied into the result.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        laidOut.draw(painter, QPointF(overhang.left(), overhang.top()));
    }
    if (budget)
        *budget += width * height;
    result.image = image;
    return result;
}

} // namespace rendering
