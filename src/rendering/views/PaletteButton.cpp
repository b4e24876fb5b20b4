/*
 * Paints a button from the colours, font and sizes held in its Look. Theme colours are looked up
 * at each paint, so a repaint is enough to follow a theme change. The fixed size policy makes
 * sizeHint the size a layout gives the button.
 */
#include "rendering/views/PaletteButton.h"

#include "ui/VarnelTheme.h"
#include "ui/views/RoundedSurface.h"

#include <QPainter>

namespace rendering {

PaletteButton::PaletteButton(const QString &label, const Look &look, QWidget *parent)
    : ui::ReturnClickButton(parent), m_look(look)
{
    setText(label);
    setFont(look.font);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PaletteButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // With a padding of 10, a label 50 wide asks for 70; a minimum width of 80 would raise that to
    // 80.
    const int width = metrics.horizontalAdvance(text()) + 2 * m_look.padding;
    return QSize(std::max(width, m_look.minimum.width()), std::max(metrics.height(), m_look.minimum.height()));
}

void PaletteButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The focus ring is 2 wide and centred on this outline, so it reaches 1 beyond it; the inset
    // keeps that half inside the widget. The border moves in by a further 0.5 so that its 1-wide
    // line stays within the fill.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor fill = ui::VarnelTheme::color(m_look.fill);
    if (isDown())
        fill = fill.darker(110);
    painter.fillPath(ui::RoundedSurface::outline(box, 10), fill);
    if (m_look.border) {
        painter.setPen(QPen(ui::VarnelTheme::color(*m_look.border), 1));
        painter.drawPath(ui::RoundedSurface::outline(box.adjusted(0.5, 0.5, -0.5, -0.5), 10));
    }
    if (hasFocus()) {
        painter.setPen(QPen(ui::VarnelTheme::color(ui::NamedColor::VAccent), 2));
        painter.drawPath(ui::RoundedSurface::outline(box, 10));
    }
    painter.setPen(ui::VarnelTheme::color(m_look.text));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace rendering
