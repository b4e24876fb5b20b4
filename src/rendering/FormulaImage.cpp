#include "rendering/FormulaImage.h"

#include "rendering/MathTypesetter.h"

#include <QPainter>

#include <atomic>
#include <cmath>

namespace rendering {

namespace {

std::atomic<qint64> formulaImageTypesetCount {0};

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
    if (budget)
        parser.pixelsUsed = budget;
    const MathString typeset = MathTypesetter::typeset(parser);
    const MathTypesetter::Typeset laidOut = MathTypesetter::measure(typeset);
    FormulaImage result;
    result.size = laidOut.size;
    result.baseline = laidOut.baseline;
    if (laidOut.size.isEmpty())
        return result;
    const qreal width = std::ceil(laidOut.size.width() * pixelRatio);
    const qreal height = std::ceil(laidOut.size.height() * pixelRatio);
    const qreal used = budget ? *budget : 0;
    if (laidOut.size.width() > MathTypesetter::kMaxImageSide || laidOut.size.height() > MathTypesetter::kMaxImageSide
        || width * height > MathTypesetter::kMaxImagePixels || used + width * height > maxTextPixels)
        return std::nullopt;
    QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        laidOut.draw(painter, QPointF(0, 0));
    }
    if (budget)
        *budget += width * height;
    result.image = image;
    return result;
}

} // namespace rendering
