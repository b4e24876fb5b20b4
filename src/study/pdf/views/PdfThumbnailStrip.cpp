/*
 * Paints the pages as a scrollable row and fills an image cache as they come into view. Painting
 * ends by starting a render for the first page in view without a cached entry; when that render
 * finishes, its image is stored, its thumbnail repainted and the next render started. Scrolling
 * therefore needs no more than a repaint. A generation number that grows with each setDocument
 * tells a late result for the previous document from a current one.
 */
#include "PdfThumbnailStrip.h"

#include "study/pdf/PdfPageImage.h"
#include "study/pdf/PdfStudyTexts.h"
#include "ui/VarnelTheme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QScrollBar>
#include <QtConcurrent/QtConcurrentRun>

namespace study {

PdfThumbnailStrip::PdfThumbnailStrip(QWidget *parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("pdf-thumbnails"));
    setAccessibleName(pdf_texts::thumbnailsName());
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFixedHeight(stripHeight);
    connect(&m_render, &QFutureWatcher<QImage>::finished, this, &PdfThumbnailStrip::renderFinished);
}

PdfThumbnailStrip::~PdfThumbnailStrip()
{
    // One small render at most; the document is then never released on a worker thread.
    m_render.disconnect(this);
    m_render.waitForFinished();
}

void PdfThumbnailStrip::setDocument(std::shared_ptr<QPdfDocument> document)
{
    m_document = std::move(document);
    // A render may still be running for the old document; the new number makes renderFinished drop
    // its image.
    ++m_documentGeneration;
    m_images.clear();
    // With -1, a following request for page 0 counts as a change and is not skipped.
    m_current = -1;
    horizontalScrollBar()->setValue(0);
    updateScrollBar();
    viewport()->update();
}

void PdfThumbnailStrip::setCurrentPageIndex(int index)
{
    if (index == m_current)
        return;
    m_current = index;
    // Keep the current thumbnail in view.
    const QRect shown = thumbnailRect(index);
    // Scrolls just far enough to leave a gap at the edge. Page 5 starts at 360 in the row: at
    // scroll value 400 its left is -40, so the value becomes 400 - 40 - 10 = 350 and the page
    // stands 10 points in.
    if (shown.left() < 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + shown.left() - spacing);
    else if (shown.right() > viewport()->width())
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + shown.right() - viewport()->width() + spacing);
    viewport()->update();
}

QRect PdfThumbnailStrip::thumbnailRect(int index) const
{
    const int x = spacing + index * (thumbnailWidth + spacing) - horizontalScrollBar()->value();
    const int y = std::max(0, (viewport()->height() - thumbnailHeight) / 2);
    return QRect(x, y, thumbnailWidth, thumbnailHeight);
}

void PdfThumbnailStrip::updateScrollBar()
{
    const int count = m_document ? m_document->pageCount() : 0;
    // One gap before the first page and one after every page: 12 pages take 10 + 12 * 70 = 850
    // points, so a 300 point viewport scrolls from 0 to 550.
    const int content = spacing + count * (thumbnailWidth + spacing);
    horizontalScrollBar()->setRange(0, std::max(0, content - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(thumbnailWidth + spacing);
}

void PdfThumbnailStrip::renderNextVisible()
{
    if (!m_document || m_render.isRunning())
        return;
    const int count = m_document->pageCount();
    // The page whose slot of 70 points (thumbnail and gap) holds the left edge: value 150 gives
    // 140 / 70 = 2.
    const int first = std::max(0, (horizontalScrollBar()->value() - spacing) / (thumbnailWidth + spacing));
    // The extra page covers the one cut off at the right edge, which would otherwise stay blank.
    const int last = std::min(count - 1, first + viewport()->width() / (thumbnailWidth + spacing) + 1);
    for (int index = first; index <= last; ++index) {
        if (m_images.contains(index))
            continue;
        // The page fitted into the thumbnail's box, at the screen's pixel ratio.
        const QSizeF points = m_document->pagePointSize(index);
        // A page without a size gets a null image, so it counts as done and is not tried again at
        // every paint; it is drawn as an empty white box.
        if (points.isEmpty()) {
            m_images.insert(index, QImage());
            continue;
        }
        // The smaller ratio keeps the proportions: a 612 x 792 page gets min(0.098, 0.096) and
        // fills about 59 x 76 points.
        const double scale = std::min(thumbnailWidth / points.width(), thumbnailHeight / points.height());
        // Remembered for renderFinished, because the document may be replaced before the result
        // arrives.
        m_renderingIndex = index;
        m_renderingGeneration = m_documentGeneration;
        m_renderUnderWay = true;
        m_render.setFuture(
            QtConcurrent::run(renderPageOnWhite, m_document, index, pagePixelSize(points, scale, devicePixelRatioF())));
        return;
    }
}

void PdfThumbnailStrip::renderFinished()
{
    m_renderUnderWay = false;
    if (m_renderingGeneration == m_documentGeneration) {
        QImage image = m_render.result();
        // Makes the image report its size in points again, which paintEvent uses to centre it.
        image.setDevicePixelRatio(devicePixelRatioF());
        m_images.insert(m_renderingIndex, std::move(image));
        // The margin of 3 covers the current page's outline, which lies 1 outside the page and
        // reaches another 1.25 with half its pen.
        viewport()->update(thumbnailRect(m_renderingIndex).adjusted(-3, -3, 3, 3));
    }
    // Runs after a dropped image too: paints of the new document started nothing while the old
    // render was running.
    renderNextVisible();
}

void PdfThumbnailStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), ui::VarnelTheme::color(ui::NamedColor::VSurface));
    if (!m_document)
        return;
    const int count = m_document->pageCount();
    const int first = std::max(0, (horizontalScrollBar()->value() - spacing) / (thumbnailWidth + spacing));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int index = first; index < count; ++index) {
        const QRect box = thumbnailRect(index);
        if (box.left() > viewport()->width())
            break;
        // A page not yet rendered yields a null image and is drawn as a white box of full size.
        const QImage image = m_images.value(index);
        QRect page = box;
        if (!image.isNull()) {
            const QSizeF shown = image.deviceIndependentSize();
            page = QRect(QPoint(box.left() + (box.width() - int(shown.width())) / 2,
                             box.top() + (box.height() - int(shown.height())) / 2),
                shown.toSize());
        }
        painter.fillRect(page, Qt::white);
        if (!image.isNull())
            painter.drawImage(page, image);
        const bool current = index == m_current;
        QPen outline(ui::VarnelTheme::color(current ? ui::NamedColor::VAccent : ui::NamedColor::VDivider));
        outline.setWidthF(current ? 2.5 : 1.0);
        painter.setPen(outline);
        painter.drawRect(QRectF(page).adjusted(-1, -1, 1, 1));
    }
    renderNextVisible();
}

void PdfThumbnailStrip::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
}

void PdfThumbnailStrip::scrollContentsBy(int, int)
{
    // No pixels are shifted: thumbnailRect reads the scroll bar's value, so a repaint moves the
    // row and also starts renders for pages that came into view.
    viewport()->update();
}

void PdfThumbnailStrip::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_document)
        return;
    const int count = m_document->pageCount();
    for (int index = 0; index < count; ++index) {
        // The whole box counts, even where a narrower page leaves it bare; a click in a gap asks
        // for nothing. The current page stays as it is until setCurrentPageIndex is called.
        if (thumbnailRect(index).contains(event->position().toPoint())) {
            Q_EMIT pageRequested(index);
            return;
        }
    }
}

} // namespace study
