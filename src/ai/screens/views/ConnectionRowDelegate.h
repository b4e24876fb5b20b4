#pragma once

// ConnectionRowDelegate: draws one row of the connections list from the model's texts: the
// default mark ("star.fill" in the accent text colour for the default connection, "circle" in the
// tertiary ink otherwise), the name in the headline font with the model label at the trailing
// end, and the status line under them in the caption font. Every row has one height (at least 44
// points), so a long list lays out in constant time and paints only the rows in view.
// Thread: GUI thread. Colours are read from the theme at each paint.

#include <QFont>
#include <QStyledItemDelegate>

namespace ai::screens {

class ConnectionRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ConnectionRowDelegate(QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    static constexpr int markPoints = 14;

private:
    QFont m_name;
    QFont m_caption;
    int m_height;
};

} // namespace ai::screens
