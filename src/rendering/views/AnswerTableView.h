#pragma once

// AnswerTableView: a pipe table of an answer: a grid of cells in the callout style (the first row
// semibold, a divider after it), 14 points between columns and 6 between rows, 10 points of
// padding, on a muted rounded background; a table wider than the column scrolls sideways instead
// of wrapping. Rows may differ in length.
//
// Thread: GUI thread.

#include "rendering/views/MathTextView.h"

#include <QStringList>
#include <QWidget>

namespace rendering {

class HorizontalScroller;
class InlineText;

class AnswerTableView : public QWidget
{
    Q_OBJECT
public:
    AnswerTableView(const QList<QStringList> &rows, const MathTextView::LinkOpener &opener, QWidget *parent = nullptr);

    // The cell at a row and column, or null.
    InlineText *cell(int row, int column) const;
    HorizontalScroller *scroller() const { return m_scroller; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QList<InlineText *>> m_cells;
    HorizontalScroller *m_scroller = nullptr;
};

} // namespace rendering
