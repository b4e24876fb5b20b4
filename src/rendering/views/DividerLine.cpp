/*
 * Fills a widget of fixed height 1, which its layout may stretch sideways, with a colour looked up
 * at each paint.
 */
#include "rendering/views/DividerLine.h"

#include "ui/VarnelTheme.h"

#include <QPainter>

namespace rendering {

DividerLine::DividerLine(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DividerLine::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), ui::VarnelTheme::color(ui::NamedColor::VDivider));
}

} // namespace rendering
