#include "PdfPageImage.h"

#include <QPainter>
#include <QPdfDocument>

#include <array>
#include <cmath>

namespace study {

namespace {

// One channel of a pixel of `alpha` drawn over white, with the painter's own arithmetic (premultiply,
// then source-over onto an opaque white pixel), so the picture is the same as painting the page onto
// a white image, bit for bit. A table, because 65,536 entries cost less than the sums per pixel.
using OverWhite = std::array<std::array<uchar, 256>, 256>; // [alpha][channel]

uint byteMultiply(uint value, uint factor)
{
    uint t = value * factor;
    return (t + (t >> 8) + 0x80) >> 8;
}

const OverWhite &overWhite()
{
    static const OverWhite table = [] {
        OverWhite made {};
        for (uint alpha = 0; alpha < 256; ++alpha) {
            const uint white = byteMultiply(255, 255 - alpha);
            for (uint channel = 0; channel < 256; ++channel)
                made[alpha][channel] = uchar(byteMultiply(channel, alpha) + white);
        }
        return made;
    }();
    return table;
}

const OverWhite &premultipliedOverWhite()
{
    static const OverWhite table = [] {
        OverWhite made {};
        for (uint alpha = 0; alpha < 256; ++alpha) {
            const uint white = byteMultiply(255, 255 - alpha);
            for (uint channel = 0; channel < 256; ++channel)
                made[alpha][channel] = uchar(std::min<uint>(255, channel + white));
        }
        return made;
    }();
    return table;
}

// Turns the rendered page into its picture on white in its own buffer: no second image, no painter.
void flattenOntoWhite(QImage &image, const OverWhite &table)
{
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = line[x];
            const uint alpha = qAlpha(pixel);
            if (alpha == 255)
                continue;
            // Most of a page is bare background, and nothing over white stays white.
            if (alpha == 0) {
                line[x] = 0xffffffff;
                continue;
            }
            const auto &row = table[alpha];
            line[x] = qRgb(row[qRed(pixel)], row[qGreen(pixel)], row[qBlue(pixel)]);
        }
    }
    image.reinterpretAsFormat(QImage::Format_RGB32);
}

} // namespace

QImage renderPageOnWhite(std::shared_ptr<QPdfDocument> document, int pageIndex, QSize pixelSize)
{
    if (!document || pageIndex < 0 || pageIndex >= document->pageCount() || pixelSize.isEmpty())
        return {};
    QImage page = document->render(pageIndex, pixelSize);
    if (page.size() == pixelSize && page.format() == QImage::Format_ARGB32) {
        flattenOntoWhite(page, overWhite());
        return page;
    }
    if (page.size() == pixelSize && page.format() == QImage::Format_ARGB32_Premultiplied) {
        flattenOntoWhite(page, premultipliedOverWhite());
        return page;
    }
    QImage onWhite(pixelSize, QImage::Format_RGB32);
    onWhite.fill(Qt::white);
    if (!page.isNull()) {
        QPainter painter(&onWhite);
        painter.drawImage(QPoint(0, 0), page);
    }
    return onWhite;
}

QSize pagePixelSize(QSizeF points, double scale, double devicePixelRatio, int maxSide)
{
    if (points.isEmpty() || !(scale > 0) || !(devicePixelRatio > 0))
        return {};
    double factor = scale * devicePixelRatio;
    const double longer = std::max(points.width(), points.height());
    if (longer * factor > maxSide)
        factor = maxSide / longer;
    return QSize(std::max(1, int(std::lround(points.width() * factor))),
        std::max(1, int(std::lround(points.height() * factor))));
}

} // namespace study
