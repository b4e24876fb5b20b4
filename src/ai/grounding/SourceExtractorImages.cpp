// Page pictures for models that read images.

#include "SourceExtractor.h"
#include "ai/grounding/PdfStructure.h"
#include "core/OffThread.h"
#include "study/pdf/PdfPageImage.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QPdfDocument>

#include <array>
#include <cmath>

namespace ai::grounding {

namespace {

// Everything one render needs, held by value, so the pool thread uses nothing of the caller's; the
// shared pointer keeps the document open until the job ends.
struct ExtractorRenderJob
{
    std::shared_ptr<QPdfDocument> document;
    int pageIndex = 0;
    QSize canvas; // from the media box
    QSizeF shown; // the page as QtPdf draws it (crop box, rotated)
    qint64 maxBytes = 0;
};

// The page drawn to fit the canvas, centred on white: a crop box smaller than the media box, or a
// rotated page, is shown whole rather than stretched.
QImage extractorPagePicture(const ExtractorRenderJob &job)
{
    // A canvas of 773 x 1000 and a page drawn as 792 x 612 give 773 x 597, centred 201 pixels
    // down. The lower bound of 1 x 1 keeps a very thin page from rounding to a side of zero.
    const QSize fitted = job.shown.scaled(QSizeF(job.canvas), Qt::KeepAspectRatio).toSize().expandedTo(QSize(1, 1));
    QImage page = study::renderPageOnWhite(job.document, job.pageIndex, fitted);
    // A failed render goes back as the null image, which the caller tests; a page that fills the
    // canvas needs no second image.
    if (page.isNull() || page.size() == job.canvas)
        return page;
    QImage canvas(job.canvas, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.drawImage(QPoint((job.canvas.width() - page.width()) / 2, (job.canvas.height() - page.height()) / 2), page);
    return canvas;
}

std::optional<QByteArray> extractorRenderJPEG(ExtractorRenderJob job)
{
    const QImage picture = extractorPagePicture(job);
    if (picture.isNull())
        return std::nullopt;
    // The page is rendered once and only encoded again. Qualities fall, so the first result within
    // the limit is the best of the four that fits.
    for (int quality : {80, 65, 50, 35}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(quality);
        if (writer.write(picture) && !bytes.isEmpty() && bytes.size() <= job.maxBytes)
            return bytes;
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<std::optional<SourceExtractor::PageImage>> SourceExtractor::pageJPEG(std::shared_ptr<QPdfDocument> document,
    std::shared_ptr<PdfStructure> structure, int pageNumber, qint64 maxBytes, double longSide)
{
    // The finite test also stops NaN, which the comparison with zero would let through.
    if (!document || pageNumber < 1 || pageNumber > document->pageCount() || !std::isfinite(longSide) || longSide <= 0
        || maxBytes <= 0)
        co_return std::nullopt;
    const QSizeF shown = document->pagePointSize(pageNumber - 1);
    std::optional<QRectF> box = structure ? structure->mediaBox(pageNumber) : std::nullopt;
    const QSizeF bounds = box ? box->size() : shown;
    // Written as negated comparisons so that a NaN side is refused too.
    if (!(bounds.width() > 0) || !(bounds.height() > 0) || shown.isEmpty())
        co_return std::nullopt;
    // A 612 x 792 box with a long side of 1000 gives a scale of about 1.263 and a canvas of 773 x
    // 1000.
    const double scale = longSide / std::max(bounds.width(), bounds.height());
    const double width = std::round(bounds.width() * scale);
    const double height = std::round(bounds.height() * scale);
    // Checked while still doubles, before the casts to int. A 10 x 30000 box at 1000 rounds to a
    // width of 0 and gives no image.
    if (width < 1 || height < 1 || width > maximumImageSide || height > maximumImageSide)
        co_return std::nullopt;

    ExtractorRenderJob job {std::move(document), pageNumber - 1, QSize(int(width), int(height)), shown, maxBytes};
    // Copied before the job is moved into the pool call, since the result reports this size.
    const QSize canvas = job.canvas;
    std::optional<QByteArray> jpeg = co_await core::offThread(&extractorRenderJPEG, std::move(job));
    if (!jpeg)
        co_return std::nullopt;
    co_return PageImage {std::move(*jpeg), canvas.width(), canvas.height()};
}

} // namespace ai::grounding
