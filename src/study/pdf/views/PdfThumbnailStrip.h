#pragma once

// PdfThumbnailStrip: a horizontal strip of page thumbnails (60 x 76 points each) under the page
// view; the current page is outlined and kept in view, a click asks for that page. Only the
// thumbnails in view are rendered, one at a time on the thread pool, so a 500-page deck scrolls
// smoothly and costs memory only for the pages looked at.
//
// Thread: GUI thread. Ownership: a QWidget; the document is shared. Signals: pageRequested(index
// from 0) on a click.

#include <QAbstractScrollArea>
#include <QFutureWatcher>
#include <QHash>
#include <QImage>

#include <memory>

class QPdfDocument;

namespace study {

class PdfThumbnailStrip : public QAbstractScrollArea
{
    Q_OBJECT
public:
    static constexpr int thumbnailWidth = 60;
    static constexpr int thumbnailHeight = 76;
    static constexpr int stripHeight = 86;
    static constexpr int spacing = 10;

    explicit PdfThumbnailStrip(QWidget *parent = nullptr);
    ~PdfThumbnailStrip() override;

    void setDocument(std::shared_ptr<QPdfDocument> document);
    void setCurrentPageIndex(int index);
    int currentPageIndex() const { return m_current; }
    int renderedCount() const { return int(m_images.size()); }
    // Whether a thumbnail render was started and its image is not yet taken; for tests and the
    // bench. A paint still due may start the next one.
    bool isRendering() const { return m_renderUnderWay; }
    // The thumbnail's rectangle in viewport coordinates.
    QRect thumbnailRect(int index) const;

Q_SIGNALS:
    void pageRequested(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateScrollBar();
    void renderNextVisible();
    void renderFinished();

    std::shared_ptr<QPdfDocument> m_document;
    int m_current = -1;
    QHash<int, QImage> m_images;
    QFutureWatcher<QImage> m_render;
    int m_renderingIndex = -1;
    quint64 m_documentGeneration = 0;
    quint64 m_renderingGeneration = 0;
    bool m_renderUnderWay = false;
};

} // namespace study
