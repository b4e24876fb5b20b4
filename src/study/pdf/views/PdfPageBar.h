#pragma once

// PdfPageBar: the bar under the page: a previous button ("pdf-previous-page", "Previous page"),
// the page label ("pdf-page-indicator", "Page 3 of 12", digits of equal width) and a next button
// ("pdf-next-page", "Next page"), 16 points apart, the buttons 48 x 44, the bar 48 high; its centre
// moves right of the view's centre by an offset. At the right end sit the zoom controls: "pdf-zoom-out"
// ("Zoom out"), the zoom level ("pdf-zoom-level", "125%"; a click fits the page) and "pdf-zoom-in"
// ("Zoom in"); they step aside when the bar is too narrow to hold them beside the page controls.
//
// Thread: GUI thread. Ownership: a QWidget. Signals: previousRequested, nextRequested,
// zoomInRequested, zoomOutRequested, fitRequested.

#include <QWidget>

class QLabel;
class QToolButton;
class QHBoxLayout;

namespace study {

class PdfPageBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int barHeight = 48;

    explicit PdfPageBar(QWidget *parent = nullptr);

    // Shows "Page <page> of <count>" and enables the buttons that lead somewhere; no page: empty.
    void setPage(int page, int pageCount);
    void setCenterOffset(int points);
    // Shows the zoom level in percent and enables the zoom buttons that lead somewhere.
    void setZoom(int percent, bool canZoomIn, bool canZoomOut);

Q_SIGNALS:
    void previousRequested();
    void nextRequested();
    void zoomInRequested();
    void zoomOutRequested();
    void fitRequested();

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateIcons();
    void placeZoomControls();

    QHBoxLayout *m_row;
    QToolButton *m_previous;
    QLabel *m_label;
    QToolButton *m_next;
    QWidget *m_zoom;
    QToolButton *m_zoomOut;
    QToolButton *m_zoomLevel;
    QToolButton *m_zoomIn;
};

} // namespace study
