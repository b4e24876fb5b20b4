/*
 * Builds the whole table in the constructor: a grid of text cells placed inside a sideways
 * scroller. Afterwards the cells can be looked up by table position, and painting only fills the
 * rounded background behind them. Grid rows run one ahead of table rows after the header because
 * the divider takes a row, so m_cells keeps the table's own numbering.
 */
#include "rendering/views/AnswerTableView.h"

#include "rendering/views/DividerLine.h"
#include "rendering/views/HorizontalScroller.h"
#include "rendering/views/InlineText.h"
#include "ui/VarnelTheme.h"
#include "ui/views/RoundedSurface.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QPainter>

namespace rendering {

AnswerTableView::AnswerTableView(
    const QList<QStringList> &rows, const MathTextView::LinkOpener &opener, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("answer-table"));
    auto *grid = new QWidget;
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setHorizontalSpacing(14);
    layout->setVerticalSpacing(6);
    // The divider spans the longest row: lengths 3, 5 and 2 give 5. Starting at 1 keeps the span
    // valid when the rows are empty.
    int columns = 1;
    for (const QStringList &row : rows)
        columns = std::max(columns, int(row.size()));
    // Table row 0 goes to grid row 0, the divider to 1 and table row 1 to grid row 2.
    int gridRow = 0;
    for (int r = 0; r < rows.size(); ++r) {
        QList<InlineText *> cells;
        for (int c = 0; c < rows[r].size(); ++c) {
            auto *cell = new InlineText(rows[r][c], ui::TextStyle::Callout,
                r == 0 ? std::optional<QFont::Weight>(QFont::DemiBold) : std::nullopt, ui::NamedColor::VInk);
            cell->setWrapping(MathTextView::Wrapping::NaturalWidth);
            cell->setLinkOpener(opener);
            layout->addWidget(cell, gridRow, c, Qt::AlignLeft | Qt::AlignTop);
            cells.append(cell);
        }
        m_cells.append(cells);
        ++gridRow;
        if (r == 0) {
            layout->addWidget(new DividerLine, gridRow, 0, 1, columns);
            ++gridRow;
        }
    }
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroller = new HorizontalScroller(grid, Qt::AlignLeft);
    outer->addWidget(m_scroller);
}

InlineText *AnswerTableView::cell(int row, int column) const
{
    // The row is checked before m_cells[row] is read, and the column against that row's own
    // length, since rows may differ.
    if (row < 0 || row >= m_cells.size() || column < 0 || column >= m_cells[row].size())
        return nullptr;
    return m_cells[row][column];
}

void AnswerTableView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(
        ui::RoundedSurface::outline(QRectF(rect()), 10), ui::VarnelTheme::color(ui::NamedColor::VSurfaceMuted));
}

} // namespace rendering
