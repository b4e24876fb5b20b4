#include "PdfPageImage.h"

#include <QPainter>
#include <QPdfDocument>

#include <cmath>

namespace study {

QImage renderPageOnWhite(std::shared_ptr<QPdfDocument> document, int pageIndex, QSize pixelSize)
{
    if (!document || pageIndex < 0 || pageIndex >= document->pageCount() || pixelSize.isEmpty())
        return {};
    const QImage page = document->render(pageIndex, pixelSize);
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
