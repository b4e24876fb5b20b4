#pragma once

// AdaptiveGridLayout: a card grid with as many columns as fit at a minimum width; columns share
// the width up to a maximum each, and the whole grid is centred. Each row is as tall as its
// tallest card (cards are given the column width and their height for it); the same spacing
// separates columns and rows.
// Thread: GUI thread. Ownership: a QLayout owning its items.

#include <QLayout>
#include <QList>

namespace ui {

class AdaptiveGridLayout : public QLayout
{
    Q_OBJECT
public:
    AdaptiveGridLayout(int minimumColumnWidth, int maximumColumnWidth, int spacing, QWidget *parent = nullptr);
    ~AdaptiveGridLayout() override;

    void setGridSpacing(int spacing);
    int gridSpacing() const { return m_spacing; }
    int columnCount(int width) const;
    int columnWidth(int width) const;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    int layoutRows(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_minimumColumnWidth;
    int m_maximumColumnWidth;
    int m_spacing;
};

} // namespace ui
