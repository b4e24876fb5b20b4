/*
 * Paints a row by hand from the model's roles, without the base class's drawing. The constructor
 * fixes the fonts and the row height, and paint() places its lines with the same margins, so the
 * two must change together. Painting goes from background to divider, focus frame, mark and texts;
 * the model label is measured before the name because the name gets the width that is left.
 */
#include "ConnectionRowDelegate.h"

#include "ConnectionListModel.h"
#include "ui/SymbolTable.h"
#include "ui/VarnelTheme.h"

#include <QFontMetrics>
#include <QPainter>

namespace ai::screens {

using ui::NamedColor;
using ui::VarnelTheme;

namespace {

// kVerticalMargin and kLineSpacing enter both the row height and the text positions; the other two
// only place things horizontally.
constexpr int kSideMargin = 14;
constexpr int kVerticalMargin = 10;
constexpr int kSpacing = 10;
constexpr int kLineSpacing = 3;

} // namespace

ConnectionRowDelegate::ConnectionRowDelegate(QObject *parent)
    : QStyledItemDelegate(parent), m_name(VarnelTheme::font(ui::TextStyle::Headline)),
      m_caption(VarnelTheme::font(ui::TextStyle::Caption))
{
    // With line heights of 20 and 15 the content is 20 + 3 + 15 = 38 and the row 58. Small fonts
    // of 10 and 8 would give 41, which is raised to 44.
    const int content = QFontMetrics(m_name).height() + kLineSpacing + QFontMetrics(m_caption).height();
    m_height = std::max(44, content + 2 * kVerticalMargin);
}

QSize ConnectionRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return {320, m_height};
}

void ConnectionRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The painter is shared with the view's other drawing, so pen and font are put back by
    // restore() at the end.
    painter->save();
    const QRect box = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    const bool focused = option.state & QStyle::State_HasFocus;
    painter->fillRect(box, VarnelTheme::color(selected ? NamedColor::VSurfaceMuted : NamedColor::VSurface));
    painter->setPen(VarnelTheme::color(NamedColor::VDivider));
    painter->drawLine(box.left() + kSideMargin, box.bottom(), box.right(), box.bottom());
    // The 2-wide pen is centred on the rectangle's edge, so the inset of 1 keeps the frame inside
    // the row.
    if (focused && selected) {
        painter->setPen(QPen(VarnelTheme::color(NamedColor::VAccent), 2));
        painter->drawRect(box.adjusted(1, 1, -1, -1));
    }

    const bool isDefault = index.data(ConnectionListModel::IsDefaultRole).toBool();
    // The symbol is rendered for the device's pixel ratio, then drawn into a square of markPoints,
    // so it stays sharp on dense screens.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QImage mark = ui::symbolImage(isDefault ? QStringLiteral("star.fill") : QStringLiteral("circle"), markPoints,
        VarnelTheme::color(isDefault ? NamedColor::VAccentText : NamedColor::VInkTertiary), ratio);
    const QFontMetrics nameMetrics(m_name);
    const QFontMetrics captionMetrics(m_caption);
    int x = box.left() + kSideMargin;
    const int top = box.top() + kVerticalMargin;
    // Top-aligned with the name's line.
    painter->drawImage(QRect(x, top + (nameMetrics.height() - markPoints) / 2, markPoints, markPoints), mark);
    x += markPoints + kSpacing;
    const int right = box.right() - kSideMargin;
    const int width = std::max(0, right - x);

    const QString model = index.data(ConnectionListModel::ModelLabelRole).toString();
    // The label may take half the width at most. With a width of 300 it is cut at 150; if it
    // measures 90, the name gets 300 - 90 - 10 = 200.
    const QString modelText = captionMetrics.elidedText(model, Qt::ElideMiddle, width / 2);
    const int modelWidth = captionMetrics.horizontalAdvance(modelText);
    painter->setFont(m_caption);
    painter->setPen(VarnelTheme::color(NamedColor::VInkSecondary));
    const int nameBaseline = top + nameMetrics.ascent();
    painter->drawText(QPoint(right - modelWidth, nameBaseline), modelText);

    painter->setFont(m_name);
    painter->setPen(VarnelTheme::color(NamedColor::VInk));
    const QString name = index.data(Qt::DisplayRole).toString();
    painter->drawText(QPoint(x, nameBaseline),
        nameMetrics.elidedText(name, Qt::ElideRight, std::max(0, width - modelWidth - kSpacing)));

    painter->setFont(m_caption);
    painter->setPen(VarnelTheme::color(NamedColor::VInkSecondary));
    const QString status = index.data(ConnectionListModel::StatusRole).toString();
    painter->drawText(QPoint(x, top + nameMetrics.height() + kLineSpacing + captionMetrics.ascent()),
        captionMetrics.elidedText(status, Qt::ElideRight, width));
    painter->restore();
}

} // namespace ai::screens
