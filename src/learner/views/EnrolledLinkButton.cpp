/*
 * Paints a full-width link row by hand on top of the button behaviour of its base class. The
 * constructor fixes text, font and size policy, and sizeHint() and paintEvent() both work from
 * that font.
 */
#include "EnrolledLinkButton.h"

#include "ui/SymbolTable.h"
#include "ui/VarnelTheme.h"
#include "ui/views/RoundedSurface.h"

#include <QPainter>

namespace learner {

EnrolledLinkButton::EnrolledLinkButton(const QString &text, QWidget *parent) : ui::ReturnClickButton(parent)
{
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(ui::VarnelTheme::font(ui::TextStyle::Headline));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize EnrolledLinkButton::sizeHint() const
{
    // The height leaves 18 pixels above and below the text. The width of 320 is only a preference,
    // since the horizontal policy is Expanding.
    return {320, QFontMetrics(font()).height() + 36};
}

void EnrolledLinkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(ui::RoundedSurface::outline(area, 14), ui::VarnelTheme::color(ui::NamedColor::VSurface));
    const QColor accent = ui::VarnelTheme::color(ui::NamedColor::VAccentText);
    const int symbol = 20;
    const qreal ratio = devicePixelRatioF();
    painter.drawImage(QPointF(18, (height() - symbol) / 2.0),
        ui::symbolImage(QStringLiteral("books.vertical"), symbol, accent, ratio));
    painter.setFont(font());
    painter.setPen(accent);
    // The text starts at 18 + 20 + 10 = 48, after the symbol, and ends 40 before the right edge,
    // which leaves 8 pixels to the chevron that begins at width - 32.
    painter.drawText(rect().adjusted(18 + symbol + 10, 0, -40, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    painter.drawImage(QPointF(width() - 18 - 14, (height() - 14) / 2.0),
        ui::symbolImage(QStringLiteral("chevron.right"), 14, accent, ratio));
    if (hasFocus()) {
        QPen pen(accent);
        pen.setWidthF(1.5);
        painter.setPen(pen);
        // The outline lies 1 pixel further in, so its radius drops from 14 to 13 to stay parallel
        // to the edge.
        painter.drawPath(ui::RoundedSurface::outline(area.adjusted(1, 1, -1, -1), 13));
    }
}

} // namespace learner
