#include "rendering/views/DividerLine.h"

#include "app/VarnelTheme.h"

#include <QPainter>

namespace rendering {

DividerLine::DividerLine(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DividerLine::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), app::VarnelTheme::color(app::NamedColor::VDivider));
}

} // namespace rendering
