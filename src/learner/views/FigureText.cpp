/*
 * Draws a single line of text with the widget's own font, and derives its fixed height and
 * preferred width from the same font.
 */
#include "FigureText.h"

#include "ui/VarnelTheme.h"

#include <QPainter>

namespace learner {

FigureText::FigureText(const QString &text, ui::NamedColor color, Qt::Alignment alignment, QWidget *parent)
    : QWidget(parent), m_text(text), m_color(color), m_alignment(alignment)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void FigureText::setText(const QString &text)
{
    // An equal text returns before the accessible name is touched. A new text overwrites that
    // name, so a caller that wants a different one must set it after this call.
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void FigureText::setColor(ui::NamedColor color)
{
    m_color = color;
    update();
}

QSize FigureText::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_text) + 2, metrics.height()};
}

void FigureText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(ui::VarnelTheme::color(m_color));
    painter.drawText(rect(), int(m_alignment | Qt::AlignVCenter), m_text);
}

} // namespace learner
