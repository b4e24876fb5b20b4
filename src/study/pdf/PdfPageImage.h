#pragma once

// renderPageOnWhite: one PDF page as an image of `pixelSize`, painted onto white (QtPdf renders
// onto a transparent background). Blocking; safe on a worker thread: the renderer holds QtPdf's
// lock while it draws, and the shared pointer keeps the document alive until it is done. A page
// outside the document or an empty size gives a null image.

#include <QImage>
#include <QSize>

#include <memory>

class QPdfDocument;

namespace study {

QImage renderPageOnWhite(std::shared_ptr<QPdfDocument> document, int pageIndex, QSize pixelSize);

// The pixel size that shows a page of `points` at `scale` (points to logical pixels) and
// `devicePixelRatio`, kept within `maxSide` pixels on its longer side.
QSize pagePixelSize(QSizeF points, double scale, double devicePixelRatio, int maxSide = 4096);

} // namespace study
