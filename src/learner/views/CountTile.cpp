/*
 * Keeps a count and its label, and paints them by hand under a symbol as one clickable tile.
 * setCount() is the one place where the shown value, the accessible texts and the enabled state
 * change together, while sizeHint() and paintEvent() have to agree on the same fonts and gaps.
 */
#include "CountTile.h"

#include "ui/SymbolTable.h"
#include "ui/VarnelTheme.h"

#include <QLocale>
#include <QPainter>

namespace learner {

CountTile::CountTile(const QString &symbol, QWidget *parent) : ui::ReturnClickButton(parent), m_symbol(symbol)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CountTile::setCount(int value, const QString &label)
{
    m_value = value;
    m_label = label;
    setText(QString::number(value) + QLatin1Char(' ') + label);
    setAccessibleName(text());
    setAccessibleDescription(tr("Opens the %1 list").arg(label));
    // A count of 0 disables the tile, so an empty list cannot be opened from it.
    setEnabled(value > 0);
    update();
}

QSize CountTile::sizeHint() const
{
    const int symbol = ui::VarnelTheme::pointSize(ui::TextStyle::Footnote);
    const QFontMetrics value(ui::VarnelTheme::font(20, QFont::Bold));
    const QFontMetrics label(ui::VarnelTheme::font(ui::TextStyle::Caption));
    // The 6 stands for the two 3-pixel gaps that paintEvent() leaves between the three parts, and
    // the 8 is spare height around them. A label 50 pixels wide gives 66 and is raised to 80,
    // while one of 90 gives 106.
    return {std::max(80, label.horizontalAdvance(m_label) + 16), symbol + value.height() + label.height() + 6 + 8};
}

QSize CountTile::minimumSizeHint() const
{
    return {60, sizeHint().height()};
}

void CountTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    const int symbol = ui::VarnelTheme::pointSize(ui::TextStyle::Footnote);
    const QFont valueFont = ui::VarnelTheme::font(20, QFont::Bold);
    const QFont labelFont = ui::VarnelTheme::font(ui::TextStyle::Caption);
    const int valueHeight = QFontMetrics(valueFont).height();
    const int labelHeight = QFontMetrics(labelFont).height();
    // Centres the stack of symbol, value and label, so y is the top of the symbol first and then
    // moves down by each part plus 3.
    int y = (height() - (symbol + valueHeight + labelHeight + 6)) / 2;
    painter.drawImage(QPointF((width() - symbol) / 2.0, y),
        ui::symbolImage(m_symbol, symbol, ui::VarnelTheme::color(ui::NamedColor::VAccentText), devicePixelRatioF()));
    y += symbol + 3;
    painter.setFont(valueFont);
    painter.setPen(ui::VarnelTheme::color(ui::NamedColor::VInk));
    painter.drawText(QRect(0, y, width(), valueHeight), Qt::AlignCenter, QLocale().toString(m_value));
    y += valueHeight + 3;
    painter.setFont(labelFont);
    painter.setPen(ui::VarnelTheme::color(ui::NamedColor::VInkSecondary));
    painter.drawText(QRect(0, y, width(), labelHeight), Qt::AlignCenter, m_label);
    if (hasFocus()) {
        painter.setOpacity(1);
        QPen pen(ui::VarnelTheme::color(ui::NamedColor::VAccentText));
        pen.setWidthF(1.5);
        painter.setPen(pen);
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 10, 10);
    }
}

} // namespace learner
