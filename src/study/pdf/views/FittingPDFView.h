#pragma once

// FittingPDFView: one page of a PDF, fitted to the view and kept fitted through resizes unless the
// learner zoomed away from the fitted scale (by 0.01 or more). Zoom stays within 0.4 x the fitted
// scale and 6; a double-click zooms to 2.5 x around the clicked spot (never beyond 6) and a second
// one returns to the fitted scale, in a quarter of a second unless reduced motion is asked for; Ctrl+wheel zooms
// around the pointer, Ctrl+plus/minus around the view's centre, and Ctrl+0 fits the page again. Left/Page Up and
// Right/Page Down turn pages (nothing at the ends). A drag selects text on the page; Ctrl+C copies it. Search
// highlights are given by the owner in page points.
//
// Thread: GUI thread; the page is rendered on the thread pool (the last request wins) and painted
// onto white, so a 500-page deck costs one page image. Ownership: a QWidget; the document is
// shared. Signals: currentPageChanged(index from 0) whenever the shown page is set;
// selectionChanged(text, index) on a finished or cleared selection (raw text; empty when none);
// scaleChanged when the scale or the fitted scale changes.

#include <QAbstractScrollArea>
#include <QFutureWatcher>
#include <QImage>
#include <QList>
#include <QPolygonF>
#include <QRectF>

#include <memory>
#include <optional>

class QPdfDocument;
class QVariantAnimation;

namespace study {

class FittingPDFView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    static constexpr double maximumScale = 6.0;
    static constexpr double minimumFitFactor = 0.4;
    static constexpr double doubleClickZoom = 2.5;

    explicit FittingPDFView(QWidget *parent = nullptr);
    ~FittingPDFView() override;

    // A new document: fit again, show `pageIndex` (clamped), no selection.
    void setDocument(std::shared_ptr<QPdfDocument> document, int pageIndex);
    const std::shared_ptr<QPdfDocument> &document() const { return m_document; }

    int currentPageIndex() const { return m_page; } // -1 without a page
    void goToPageIndex(int index); // outside the document: nothing
    void previousPage();
    void nextPage();

    double scale() const { return m_scale; }
    double fittedScale() const { return m_fittedScale; }
    double sizeToFitScale() const;
    double minimumScale() const { return minimumFitFactor * sizeToFitScale(); }
    void setScale(double scale); // clamped to minimumScale()..maximumScale
    // One step (1.25 x) in or out around the view's centre; fitPage returns to the fitted scale.
    static constexpr double zoomStep = 1.25;
    void zoomIn();
    void zoomOut();
    void fitPage();
    bool canZoomIn() const;
    bool canZoomOut() const;
    // The double-click rule, around a point of the viewport.
    void toggleZoom(QPointF viewportPoint);

    // Rectangles in page points on the current page; `current` drawn stronger.
    void setHighlights(QList<QRectF> rectangles, std::optional<QRectF> current);
    // Scrolls so that a rectangle of the current page (points) is in view.
    void revealPageRect(const QRectF &rectangle);

    QString selectedText() const { return m_selectionText; }
    void clearSelection();

    // The page index of the image on screen (-1 while none is rendered); for tests and the bench.
    int renderedPageIndex() const { return m_image.isNull() ? -1 : m_imagePage; }
    // Whether a render was started and its image is not yet taken (it may have ended on the pool
    // and wait for the event loop); for tests and the bench.
    bool isRendering() const { return m_renderUnderWay; }
    // The page's rectangle in viewport coordinates.
    QRectF pageRect() const;

Q_SIGNALS:
    void currentPageChanged(int index);
    void selectionChanged(const QString &text, int index);
    void scaleChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QSizeF pagePoints() const;
    void fitToViewport(); // the resize rule
    void updateScrollBars();
    void requestRender();
    void renderFinished();
    QPointF toPage(QPointF viewportPoint) const;
    QRectF toViewport(const QRectF &pageRectangle) const;
    void setScaleAround(double scale, QPointF viewportPoint);
    void animateScale(double target, QPointF viewportPoint, std::optional<QRectF> reveal);

    std::shared_ptr<QPdfDocument> m_document;
    int m_page = -1;
    double m_scale = 1.0;
    bool m_needsInitialFit = true;
    QSize m_lastFittedSize;
    double m_fittedScale = 0.0;

    QImage m_image;
    int m_imagePage = -1;
    QFutureWatcher<QImage> m_render;
    int m_renderingPage = -1;
    QSize m_renderingSize;
    bool m_renderAgain = false;
    bool m_renderUnderWay = false;

    QVariantAnimation *m_zoom;
    QPointF m_zoomPoint;
    std::optional<QRectF> m_zoomReveal;

    QList<QRectF> m_highlights;
    std::optional<QRectF> m_currentHighlight;

    bool m_selecting = false;
    QPointF m_selectionStart; // page points
    QRectF m_textBounds; // of the current page's text, while selecting
    QPoint m_pressPosition;
    QList<QPolygonF> m_selectionBounds; // page points
    QString m_selectionText;
};

} // namespace study
