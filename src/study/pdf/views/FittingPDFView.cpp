/*
 * Shows one PDF page in a scroll area and turns keys, wheel, drags and double-clicks into page
 * turns, zoom and text selection. A new page, scale or viewport size settles m_scale first, then
 * the scroll bar ranges, then asks for a render. pageRect() derives the page's place from scale
 * and scroll bars, and both painting and mouse mapping build on it. Renders run on the thread pool
 * one at a time; until a fitting image arrives, paintEvent() stretches the last image of that page
 * or leaves it white. Selection and highlights are kept in page points, so zooming leaves them
 * valid.
 */
#include "FittingPDFView.h"

#include "study/pdf/PdfPageImage.h"
#include "study/pdf/PdfSelectionText.h"
#include "study/pdf/PdfStudyTexts.h"
#include "ui/MotionPreference.h"
#include "ui/VarnelTheme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace study {

FittingPDFView::FittingPDFView(QWidget *parent) : QAbstractScrollArea(parent), m_zoom(new QVariantAnimation(this))
{
    m_zoom->setDuration(250);
    m_zoom->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_zoom, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { setScaleAround(value.toDouble(), m_zoomPoint); });
    // Runs only when the animation reaches its end. A stop() midway skips it, so an interrupted
    // zoom neither scrolls to the clicked spot nor marks the page as fitted.
    connect(m_zoom, &QVariantAnimation::finished, this, [this] {
        if (m_zoomReveal) {
            revealPageRect(*m_zoomReveal);
        } else {
            // Back to fit: scroll bars that went away on the way changed what fits.
            setScaleAround(sizeToFitScale(), m_zoomPoint);
            m_fittedScale = sizeToFitScale();
        }
    });
    setObjectName(QStringLiteral("pdf-page-view"));
    setAccessibleName(pdf_texts::pageViewName());
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    viewport()->setCursor(Qt::IBeamCursor);
    connect(&m_render, &QFutureWatcher<QImage>::finished, this, &FittingPDFView::renderFinished);
}

// The watcher is disconnected before the wait so that renderFinished() cannot run during teardown
// and start another render.
FittingPDFView::~FittingPDFView()
{
    // At most one page render runs; waiting for it means the document is never released on a
    // worker thread.
    m_render.disconnect(this);
    m_render.waitForFinished();
}

// A null or empty document leaves m_page at -1 and sends no currentPageChanged. If the viewport
// has no size yet, m_needsInitialFit stays set and the first usable resize does the fit.
void FittingPDFView::setDocument(std::shared_ptr<QPdfDocument> document, int pageIndex)
{
    // A running zoom belongs to the old page; its next step would overwrite the new fit.
    m_zoom->stop();
    m_document = std::move(document);
    m_needsInitialFit = true;
    m_image = QImage();
    m_imagePage = -1;
    m_highlights.clear();
    m_currentHighlight.reset();
    m_selectionBounds.clear();
    m_selectionText.clear();
    const int count = m_document ? m_document->pageCount() : 0;
    // With 12 pages, index 20 becomes 11 and -3 becomes 0. The count is tested first because
    // std::clamp needs its lower bound not to exceed the upper one.
    m_page = count > 0 ? std::clamp(pageIndex, 0, count - 1) : -1;
    fitToViewport();
    updateScrollBars();
    requestRender();
    viewport()->update();
    if (m_page >= 0)
        Q_EMIT currentPageChanged(m_page);
}

// previousPage() and nextPage() end here too. A request for the page already shown changes nothing
// but still sends currentPageChanged.
void FittingPDFView::goToPageIndex(int index)
{
    if (!m_document || index < 0 || index >= m_document->pageCount())
        return;
    if (index != m_page) {
        // Read before the text is cleared, so that selectionChanged goes out only when a selected
        // text was really lost.
        const bool hadSelection = !m_selectionText.isEmpty();
        m_page = index;
        m_highlights.clear();
        m_currentHighlight.reset();
        m_selectionBounds.clear();
        m_selectionText.clear();
        // A page of another size keeps the learner's zoom; a fitted page stays fitted.
        if (std::abs(m_scale - m_fittedScale) < 0.01 && sizeToFitScale() > 0) {
            m_scale = sizeToFitScale();
            m_fittedScale = m_scale;
        }
        updateScrollBars();
        // A new page starts at its top; the horizontal position stays as far as the new range
        // allows.
        verticalScrollBar()->setValue(0);
        requestRender();
        viewport()->update();
        if (hadSelection)
            Q_EMIT selectionChanged(QString(), -1);
    }
    Q_EMIT currentPageChanged(m_page);
}

void FittingPDFView::previousPage()
{
    if (m_page > 0)
        goToPageIndex(m_page - 1);
}

void FittingPDFView::nextPage()
{
    if (m_document && m_page >= 0 && m_page + 1 < m_document->pageCount())
        goToPageIndex(m_page + 1);
}

QSizeF FittingPDFView::pagePoints() const
{
    // The default QSizeF counts as empty, which makes sizeToFitScale() return 0 and pageRect()
    // return an empty rectangle: that is how the other methods notice that there is no page.
    if (!m_document || m_page < 0)
        return {};
    return m_document->pagePointSize(m_page);
}

double FittingPDFView::sizeToFitScale() const
{
    const QSizeF points = pagePoints();
    const QSize area = viewport()->size();
    if (points.isEmpty() || area.isEmpty())
        return 0.0;
    // The tighter axis decides: a page of 612 x 792 points in a viewport of 800 x 600 gives
    // min(1.307, 0.758) = 0.758.
    return std::min(area.width() / points.width(), area.height() / points.height());
}

void FittingPDFView::fitToViewport()
{
    const double fit = sizeToFitScale();
    if (!(fit > 0))
        return;
    const QSize area = viewport()->size();
    const double before = m_scale;
    const double fittedBefore = m_fittedScale;
    if (m_needsInitialFit) {
        m_scale = fit;
        m_needsInitialFit = false;
    } else if (area != m_lastFittedSize && std::abs(m_scale - m_fittedScale) < 0.01) {
        // The comparison uses the fitted scale from before the resize. A page shown at its fit of
        // 0.76 moves to the new fit, while one zoomed to 1.9 stays at 1.9.
        m_scale = fit;
    }
    m_lastFittedSize = area;
    // Updated for a zoomed page as well, so that toggleZoom() returns to the fit of the present
    // viewport. Set before the test above, it would make a fitted page look zoomed.
    m_fittedScale = fit;
    if (m_scale != before || m_fittedScale != fittedBefore)
        Q_EMIT scaleChanged();
}

void FittingPDFView::setScale(double scale)
{
    const double fit = sizeToFitScale();
    // std::clamp lets NaN through, and a NaN scale would spoil every later position, so it stops
    // here.
    if (!(fit > 0) || !std::isfinite(scale))
        return;
    setScaleAround(scale, QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0));
}

void FittingPDFView::setScaleAround(double scale, QPointF viewportPoint)
{
    const double clamped = std::clamp(scale, minimumScale(), maximumScale);
    if (clamped == m_scale)
        return;
    // Must be taken while the old scale and scroll position still hold; afterwards the same
    // viewport point lies over another spot of the page.
    const QPointF anchor = toPage(viewportPoint);
    m_scale = clamped;
    // The ranges have to grow before the bars move, because setValue() clamps to them.
    updateScrollBars();
    // Keep the page point under `viewportPoint` where it was.
    const QRectF page = pageRect();
    // Going from scale 1 to 2 with the page's left edge at 0 and the pointer at 100: the anchor is
    // 100 points, it now lies at 200, and the bar moves by 100 to bring it back. On an axis where
    // the page is smaller than the viewport the range is 0 and the page stays centred.
    const QPointF now = page.topLeft() + anchor * m_scale;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + int(std::lround(now.x() - viewportPoint.x())));
    verticalScrollBar()->setValue(verticalScrollBar()->value() + int(std::lround(now.y() - viewportPoint.y())));
    requestRender();
    viewport()->update();
    Q_EMIT scaleChanged();
}

void FittingPDFView::zoomIn()
{
    // Without the stop, the next animation step would replace the scale set here.
    m_zoom->stop();
    // The limit can break the symmetry with zoomOut(): 5.5 x 1.25 is cut to 6, and one step out
    // then gives 4.8.
    setScale(m_scale * zoomStep);
}

void FittingPDFView::zoomOut()
{
    m_zoom->stop();
    setScale(m_scale / zoomStep);
}

void FittingPDFView::fitPage()
{
    m_zoom->stop();
    const double fit = sizeToFitScale();
    if (!(fit > 0))
        return;
    setScale(fit);
    // Scroll bars that go away change what fits; marking the page fitted lets the resize that
    // follows fit it again instead of keeping a scale made for a smaller viewport.
    m_fittedScale = m_scale;
}

bool FittingPDFView::canZoomIn() const
{
    return sizeToFitScale() > 0 && m_scale < maximumScale;
}

bool FittingPDFView::canZoomOut() const
{
    // The tiny margin keeps a scale that equals the minimum up to rounding from counting as room
    // to zoom out.
    return sizeToFitScale() > 0 && m_scale > minimumScale() * (1 + 1e-9);
}

void FittingPDFView::toggleZoom(QPointF viewportPoint)
{
    if (!m_document || m_page < 0)
        return;
    const double fitted = m_fittedScale > 0 ? m_fittedScale : sizeToFitScale();
    if (!(fitted > 0))
        return;
    // From 0.95 to 1.2 times the fit counts as fitted. With a fit of 0.8, a page at 0.9 zooms in
    // to 2.0, while one at 1.0 or 0.7 goes back to 0.8.
    const bool zoomed = m_scale > 1.2 * fitted || m_scale < 0.95 * fitted;
    if (zoomed) {
        animateScale(fitted, viewportPoint, std::nullopt);
        return;
    }
    // Converted to page points now, so the square of 120 points around the spot still names the
    // same place once the scale has changed.
    const QPointF spot = toPage(viewportPoint);
    animateScale(std::min(doubleClickZoom * fitted, maximumScale), viewportPoint,
        QRectF(spot.x() - 60, spot.y() - 60, 120, 120));
}

void FittingPDFView::animateScale(double target, QPointF viewportPoint, std::optional<QRectF> reveal)
{
    // Stopped before the point and the reveal rectangle are replaced, since the animation's
    // handlers read both.
    m_zoom->stop();
    m_zoomPoint = viewportPoint;
    m_zoomReveal = reveal;
    // This branch never starts the animation, so its finished handler does not run and the reveal
    // has to happen here.
    if (ui::reduceMotion() || !isVisible()) {
        setScaleAround(target, viewportPoint);
        if (reveal)
            revealPageRect(*reveal);
        return;
    }
    m_zoom->setStartValue(m_scale);
    m_zoom->setEndValue(target);
    m_zoom->start();
}

void FittingPDFView::revealPageRect(const QRectF &rectangle)
{
    const QRectF shown = toViewport(rectangle);
    const QRect area = viewport()->rect();
    // Moves a bar only when the rectangle sticks out, and leaves 8 pixels of air. With an extent
    // of 600, a rectangle from 650 to 700 scrolls by 100 + 8. For one longer than the viewport,
    // std::min limits the shift to its start instead of running on to its end.
    auto scrollBy = [](QScrollBar *bar, double start, double end, int extent) {
        if (start < 0)
            bar->setValue(bar->value() + int(std::floor(start)) - 8);
        else if (end > extent)
            bar->setValue(bar->value() + int(std::ceil(std::min(end - extent, start))) + 8);
    };
    scrollBy(horizontalScrollBar(), shown.left(), shown.right(), area.width());
    scrollBy(verticalScrollBar(), shown.top(), shown.bottom(), area.height());
}

void FittingPDFView::setHighlights(QList<QRectF> rectangles, std::optional<QRectF> current)
{
    // goToPageIndex() and setDocument() clear the highlights, so the owner has to set them after
    // the page turn, not before.
    m_highlights = std::move(rectangles);
    m_currentHighlight = current;
    viewport()->update();
}

void FittingPDFView::clearSelection()
{
    if (m_selectionText.isEmpty() && m_selectionBounds.isEmpty())
        return;
    m_selectionBounds.clear();
    m_selectionText.clear();
    viewport()->update();
    Q_EMIT selectionChanged(QString(), -1);
}

QRectF FittingPDFView::pageRect() const
{
    const QSizeF shown = pagePoints() * m_scale;
    if (shown.isEmpty())
        return {};
    const QSize area = viewport()->size();
    // On each axis a smaller page is centred; otherwise the scroll value is the part hidden before
    // the edge, so a value of 150 puts the page at -150.
    const double x
        = shown.width() < area.width() ? (area.width() - shown.width()) / 2.0 : -double(horizontalScrollBar()->value());
    const double y = shown.height() < area.height() ? (area.height() - shown.height()) / 2.0
                                                    : -double(verticalScrollBar()->value());
    return QRectF(QPointF(x, y), shown);
}

QPointF FittingPDFView::toPage(QPointF viewportPoint) const
{
    const QRectF page = pageRect();
    if (page.isEmpty() || !(m_scale > 0))
        return {};
    // The inverse of toViewport(): with the page's left edge at 50 and scale 2, viewport x 150 is
    // 50 points. Nothing is clamped, so a spot beside the page gives coordinates outside it.
    return (viewportPoint - page.topLeft()) / m_scale;
}

QRectF FittingPDFView::toViewport(const QRectF &pageRectangle) const
{
    const QRectF page = pageRect();
    return QRectF(page.topLeft() + pageRectangle.topLeft() * m_scale, pageRectangle.size() * m_scale);
}

void FittingPDFView::updateScrollBars()
{
    const QSizeF shown = pagePoints() * m_scale;
    const QSize area = viewport()->size();
    // A fitted page's size in pixels comes out a hair above the viewport's; counting that as
    // overflow would leave a scroll bar of one pixel that never goes away.
    const auto overflow = [](double extent, int room) { return std::max(0, int(std::ceil(extent - 0.01)) - room); };
    // A page 1000.4 pixels wide in a viewport of 600 gives a range of 0 to 401. setRange() also
    // pulls the present value inside, and may show or hide a bar, which resizes the viewport.
    horizontalScrollBar()->setRange(0, overflow(shown.width(), area.width()));
    verticalScrollBar()->setRange(0, overflow(shown.height(), area.height()));
    horizontalScrollBar()->setPageStep(area.width());
    verticalScrollBar()->setPageStep(area.height());
    horizontalScrollBar()->setSingleStep(24);
    verticalScrollBar()->setSingleStep(24);
}

void FittingPDFView::requestRender()
{
    if (!m_document || m_page < 0)
        return;
    const QSize pixels = pagePixelSize(pagePoints(), m_scale, devicePixelRatioF());
    if (pixels.isEmpty() || (m_imagePage == m_page && m_image.size() == pixels))
        return;
    // Only a flag is kept, not the wanted size: renderFinished() asks again with the page and
    // scale of that moment, so the steps of a zoom do not queue up.
    if (m_render.isRunning()) {
        m_renderAgain = true; // the last request wins once the running one ends
        return;
    }
    // Remembered because m_page may change before the worker ends.
    m_renderingPage = m_page;
    m_renderingSize = pixels;
    m_renderAgain = false;
    m_renderUnderWay = true;
    // The job holds its own shared pointer, so replacing m_document meanwhile does not free the
    // document under the worker.
    m_render.setFuture(QtConcurrent::run(renderPageOnWhite, m_document, m_page, pixels));
}

void FittingPDFView::renderFinished()
{
    m_renderUnderWay = false;
    QImage image = m_render.result();
    // An image of a page left meanwhile is dropped. One of the same page at an older scale is
    // taken, as it can be stretched until the sharp one comes.
    if (m_renderingPage == m_page && !image.isNull() && m_document) {
        m_image = std::move(image);
        m_imagePage = m_renderingPage;
        viewport()->update();
    }
    if (m_renderAgain || m_renderingPage != m_page)
        requestRender();
}

void FittingPDFView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), ui::VarnelTheme::color(ui::NamedColor::VSurfaceMuted));
    const QRectF page = pageRect();
    if (page.isEmpty())
        return;
    painter.fillRect(page, Qt::white);
    if (m_imagePage == m_page && !m_image.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(page, m_image);
    }
    painter.setPen(Qt::NoPen);
    // Painted in layers over the page: matches, then the current match, then the selection. The
    // colours are translucent so the text stays readable.
    for (const QRectF &match : m_highlights)
        painter.fillRect(toViewport(match), QColor(255, 204, 0, 110)); // the system's yellow
    if (m_currentHighlight)
        painter.fillRect(toViewport(*m_currentHighlight), QColor(255, 149, 0, 150));
    QColor selection = ui::VarnelTheme::color(ui::NamedColor::VAccent);
    selection.setAlpha(80);
    for (const QPolygonF &bound : m_selectionBounds)
        painter.fillRect(toViewport(bound.boundingRect()), selection);
}

void FittingPDFView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    fitToViewport();
    updateScrollBars();
    requestRender();
}

void FittingPDFView::scrollContentsBy(int, int)
{
    // The page's place is read from the scroll bars while painting, so a repaint is enough and no
    // new render is needed.
    viewport()->update();
}

void FittingPDFView::keyPressEvent(QKeyEvent *event)
{
    // Arrow keys carry the keypad modifier on macOS and on a number pad, so it counts as no
    // modifier.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_PageUp:
            previousPage();
            return;
        case Qt::Key_Right:
        case Qt::Key_PageDown:
            nextPage();
            return;
        default:
            break;
        }
    }
    if (event->matches(QKeySequence::Copy) && !m_selectionText.isEmpty()) {
        QGuiApplication::clipboard()->setText(cleanedSelectionText(m_selectionText, std::numeric_limits<int>::max()));
        return;
    }
    // On many keyboards plus is Shift and equals, so Ctrl with the bare equals key zooms in too.
    if (event->matches(QKeySequence::ZoomIn)
        || (event->modifiers() & Qt::ControlModifier && event->key() == Qt::Key_Equal)) {
        zoomIn();
        return;
    }
    if (event->matches(QKeySequence::ZoomOut)) {
        zoomOut();
        return;
    }
    if (event->modifiers() & Qt::ControlModifier && event->key() == Qt::Key_0) {
        fitPage();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void FittingPDFView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton || !m_document || m_page < 0) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    m_selecting = true;
    m_pressPosition = event->position().toPoint();
    // Kept in page points, so the start stays on the same text if the page scrolls or zooms during
    // the drag.
    m_selectionStart = toPage(event->position());
    // QtPdf selects only between points that lie on characters; a drag that starts or ends in a
    // margin is taken to the nearest edge of the page's text.
    m_textBounds = m_document->getAllText(m_page).boundingRectangle().adjusted(1, 1, -1, -1);
}

void FittingPDFView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_selecting || !m_document)
        return;
    if ((event->position().toPoint() - m_pressPosition).manhattanLength() < 4)
        return;
    auto onText = [this](QPointF point) {
        // Without usable text the bounds are invalid; the point is then left as it is, since
        // std::clamp needs ordered limits.
        if (!m_textBounds.isValid())
            return point;
        return QPointF(std::clamp(point.x(), m_textBounds.left(), m_textBounds.right()),
            std::clamp(point.y(), m_textBounds.top(), m_textBounds.bottom()));
    };
    // The exact points are tried first, and the ones moved onto the text only if those select
    // nothing. An invalid result empties the selection; the owner hears of it at the release.
    QPdfSelection selection = m_document->getSelection(m_page, m_selectionStart, toPage(event->position()));
    if (!selection.isValid())
        selection = m_document->getSelection(m_page, onText(m_selectionStart), onText(toPage(event->position())));
    m_selectionBounds = selection.isValid() ? selection.bounds() : QList<QPolygonF>();
    m_selectionText = selection.isValid() ? selection.text() : QString();
    viewport()->update();
}

void FittingPDFView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_selecting || event->button() != Qt::LeftButton)
        return;
    m_selecting = false;
    // Measured from the press, so a drag that comes back to its start counts as a click as well.
    if ((event->position().toPoint() - m_pressPosition).manhattanLength() < 4) {
        clearSelection(); // a click drops the selection
        return;
    }
    Q_EMIT selectionChanged(m_selectionText, m_selectionText.isEmpty() ? -1 : m_page);
}

void FittingPDFView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Qt sends another release after a double-click; with this flag off mouseReleaseEvent()
    // ignores it.
    m_selecting = false;
    toggleZoom(event->position());
}

void FittingPDFView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // One notch of a usual wheel is 120 and zooms by 1.1; a touchpad step of 30 gives about
        // 1.024.
        const double steps = event->angleDelta().y() / 120.0;
        m_zoom->stop();
        setScaleAround(m_scale * std::pow(1.1, steps), event->position());
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void FittingPDFView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    // The keys work as soon as the document shows.
    setFocus(Qt::OtherFocusReason);
}

void FittingPDFView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        viewport()->update();
}

} // namespace study
