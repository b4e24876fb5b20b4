/*
 * Wraps Fusion and replaces only its scroll bar painting, two scroll bar metrics and the groove
 * click behaviour. Everything else falls through to QProxyStyle. The metrics feed the geometry
 * that Fusion computes, and drawComplexControl then paints the thumb in the rectangle it gets
 * back.
 */
#include "VarnelAppStyle.h"

#include "ui/VarnelTheme.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOptionSlider>

namespace ui {

// QProxyStyle takes ownership of the Fusion style passed to it.
VarnelAppStyle::VarnelAppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) { }

int VarnelAppStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return scrollBarExtent;
    case PM_ScrollBarSliderMin:
        // A minimum length keeps the thumb large enough to grab when the content is very long.
        return 32;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int VarnelAppStyle::styleHint(
    StyleHint hint, const QStyleOption *option, const QWidget *widget, QStyleHintReturn *returnData) const
{
    // A click in the groove jumps there, as on every current desktop.
    if (hint == SH_ScrollBar_LeftClickAbsolutePosition)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void VarnelAppStyle::drawComplexControl(
    ComplexControl control, const QStyleOptionComplex *option, QPainter *painter, const QWidget *widget) const
{
    // The cast gives null for an option of another type, so such a call goes to the base style as
    // well.
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The whole bar is filled first, and only the thumb goes on top; no arrow buttons are drawn.
    painter->fillRect(bar->rect, VarnelTheme::color(NamedColor::VSurface));
    const QRect slider = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
    // With nothing to scroll, maximum equals minimum and only the groove shows.
    if (slider.isValid() && bar->maximum > bar->minimum) {
        // The pointer must be on the thumb itself: hovering elsewhere on the bar does not
        // highlight it.
        const bool active
            = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & (State_MouseOver | State_Sunken));
        const QRectF thumb = QRectF(slider).adjusted(2, 2, -2, -2);
        // A bar 10 wide leaves a thumb 6 wide and a radius of 3, which gives round ends. Taking
        // the shorter side makes this work for horizontal bars too.
        const qreal radius = std::min(thumb.width(), thumb.height()) / 2;
        QPainterPath path;
        path.addRoundedRect(thumb, radius, radius);
        painter->fillPath(path, VarnelTheme::color(active ? NamedColor::VInkSecondary : NamedColor::VInkTertiary));
    }
    painter->restore();
}

} // namespace ui
