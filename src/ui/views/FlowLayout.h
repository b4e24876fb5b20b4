#pragma once

// FlowLayout: children side by side at their ideal sizes, wrapping into further rows when the
// width runs out; rows top-aligned and left to right; one spacing between neighbours and rows.
// Thread: GUI thread. Ownership: a QLayout owning its items.

#include <QLayout>
#include <QList>

namespace ui {

class FlowLayout : public QLayout
{
    Q_OBJECT
public:
    explicit FlowLayout(qreal spacing, QWidget *parent = nullptr);
    ~FlowLayout() override;

    qreal flowSpacing() const { return m_spacing; }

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
    QList<QSizeF> idealSizes() const;

    QList<QLayoutItem *> m_items;
    qreal m_spacing;
};

} // namespace ui
