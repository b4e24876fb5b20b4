#pragma once

// PdfPageBar: the bar under the page: a previous button ("pdf-previous-page", "Previous page"),
// the page label ("pdf-page-indicator", "Page 3 of 12", digits of equal width) and a next button
// ("pdf-next-page", "Next page"), 16 points apart, the buttons 48 x 44, the bar 48 high; its centre
// moves right of the view's centre by an offset.
//
// Thread: GUI thread. Ownership: a QWidget. Signals: previousRequested, nextRequested.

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

Q_SIGNALS:
    void previousRequested();
    void nextRequested();

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void updateIcons();

    QHBoxLayout *m_row;
    QToolButton *m_previous;
    QLabel *m_label;
    QToolButton *m_next;
};

} // namespace study
