/*
 * Paints push buttons completely, from background to label, and leaves other controls to the base
 * style. polish prepares the button's font, size policy and cursor when the style is applied;
 * sizeFromContents and drawControl then measure with that same font. The static helpers map a kind
 * and pressed state to theme colours, opacity and padding. Each kind has one shared instance,
 * which carries no per-button state: a button's symbol name is read from its dynamic property.
 */
#include "VarnelButtonStyle.h"

#include "RoundedSurface.h"
#include "ui/SymbolTable.h"
#include "ui/VarnelTheme.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStyleOptionButton>

namespace ui {

namespace {

constexpr int kIconSpacing = 8;
constexpr qreal kRadius = 14;

QFont labelFont(VarnelButtonStyle::Kind kind)
{
    return VarnelTheme::font(17, kind == VarnelButtonStyle::Kind::Primary ? QFont::Bold : QFont::DemiBold);
}

} // namespace

VarnelButtonStyle::VarnelButtonStyle(Kind kind) : m_kind(kind) { }

NamedColor VarnelButtonStyle::backgroundColor(Kind kind, bool pressed)
{
    // The secondary background does not change on a press; only the stronger fade in opacity()
    // shows it.
    if (kind == Kind::Secondary)
        return NamedColor::VAccentSoft;
    return pressed ? NamedColor::VDeepNavy : NamedColor::VNavy;
}

NamedColor VarnelButtonStyle::labelColor(Kind kind)
{
    return kind == Kind::Primary ? NamedColor::VOnBrand : NamedColor::VAccentText;
}

qreal VarnelButtonStyle::opacity(Kind kind, bool pressed)
{
    if (!pressed)
        return 1.0;
    return kind == Kind::Primary ? 0.95 : 0.8;
}

int VarnelButtonStyle::verticalPadding(Kind kind)
{
    return kind == Kind::Primary ? 15 : 14;
}

void VarnelButtonStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    if (auto *button = qobject_cast<QPushButton *>(widget)) {
        // The font must be on the widget because both measuring and drawing read it from there;
        // labelFont is their fallback when no widget is passed.
        button->setFont(labelFont(m_kind));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the button when the pointer enters or leaves.
        button->setAttribute(Qt::WA_Hover);
        // The font and policy have changed, so the layout has to ask for the size again.
        button->updateGeometry();
    }
}

void VarnelButtonStyle::drawControl(
    ControlElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    if (element != CE_PushButton || !button) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const bool pressed = option->state & State_Sunken;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // A disabled button (a test that runs, say) stays in place but reads as unavailable.
    const bool enabled = option->state & State_Enabled;
    // The factors multiply and apply to everything drawn up to restore(): a disabled, unpressed
    // button is painted at 0.45.
    painter->setOpacity(opacity(m_kind, pressed) * (enabled ? 1.0 : 0.45));

    const QRectF box = QRectF(option->rect);
    painter->fillPath(RoundedSurface::outline(box, kRadius), VarnelTheme::color(backgroundColor(m_kind, pressed)));
    if (m_kind == Kind::Secondary) {
        QColor border = VarnelTheme::color(NamedColor::VAccent);
        border.setAlphaF(0.35);
        painter->setPen(QPen(border, 1.0));
        // Half a unit of inset puts the 1-wide border wholly inside the box, and the radius
        // shrinks with it to stay concentric.
        painter->drawPath(RoundedSurface::outline(box.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5));
    }
    // Both states are needed, so focus that came from a click shows no ring.
    if ((option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange)) {
        painter->setPen(QPen(VarnelTheme::color(NamedColor::VAccent), 2.0));
        painter->drawPath(RoundedSurface::outline(box.adjusted(1, 1, -1, -1), kRadius - 1));
    }

    // Label: icon (a symbol in the label colour, or the button's own icon) and text, centred.
    const QColor ink = VarnelTheme::color(labelColor(m_kind));
    const QFont font = widget ? widget->font() : labelFont(m_kind);
    const QFontMetricsF metrics(font);
    const int iconSize = qRound(metrics.height() * 0.95);
    const QString symbol = widget ? widget->property(symbolProperty).toString() : QString();
    QImage icon;
    // The button's own icon wins over the symbol property, and is not tinted with the label
    // colour.
    if (!button->icon.isNull())
        icon = button->icon.pixmap(button->iconSize, painter->device()->devicePixelRatioF()).toImage();
    else if (!symbol.isEmpty())
        icon = symbolImage(symbol, iconSize, ink, painter->device()->devicePixelRatioF());
    // Images are made at the screen's density, while layout uses logical units: 36 pixels at a
    // ratio of 2 count as 18.
    const QSizeF iconLogical = icon.isNull() ? QSizeF() : QSizeF(icon.size()) / icon.devicePixelRatio();
    // Labels may carry a mnemonic ("Test &connection"): underline it as the style says, never draw the "&".
    const int mnemonic = proxy()->styleHint(SH_UnderlineShortcut, option, widget) ? Qt::TextShowMnemonic
                                                                                   : Qt::TextHideMnemonic;
    // The 24 keeps 12 free at each side. A box 200 wide with an icon 20 wide leaves 200 - 24 - 28
    // = 148 for the text before it is elided.
    const QString text = metrics.elidedText(button->text, Qt::ElideRight,
        box.width() - 24 - (icon.isNull() ? 0 : iconLogical.width() + kIconSpacing), mnemonic);
    const qreal textWidth = metrics.size(mnemonic, text).width();
    const qreal total = textWidth + (icon.isNull() ? 0 : iconLogical.width() + (text.isEmpty() ? 0 : kIconSpacing));
    // Icon and text are centred as one group. In that box a text 100 wide makes a total of 128, so
    // the icon starts at 100 - 64 = 36 and the text at 64.
    qreal x = box.center().x() - total / 2;
    if (!icon.isNull()) {
        painter->drawImage(QPointF(x, box.center().y() - iconLogical.height() / 2), icon);
        x += iconLogical.width() + kIconSpacing;
    }
    painter->setFont(font);
    painter->setPen(ink);
    painter->drawText(QRectF(x, box.top(), textWidth + 1, box.height()), Qt::AlignVCenter | Qt::AlignLeft | mnemonic, text);
    painter->restore();
}

QSize VarnelButtonStyle::sizeFromContents(
    ContentsType type, const QStyleOption *option, const QSize &size, const QWidget *widget) const
{
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    if (type != CT_PushButton || !button)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    const QFontMetrics metrics(widget ? widget->font() : labelFont(m_kind));
    const bool hasIcon = !button->icon.isNull() || (widget && !widget->property(symbolProperty).toString().isEmpty());
    // The incoming size is ignored and the icon is counted as wide as a text line is high. A text
    // 100 wide with a line height of 21 and an icon needs 100 + 21 + 8 + 24 = 153. The mnemonic
    // flag keeps a single "&" out of the measurement.
    const int width = metrics.size(Qt::TextShowMnemonic, button->text).width() + (hasIcon ? metrics.height() + kIconSpacing : 0) + 24;
    // A line height of 21 gives 51 for primary (21 + 30) and 49 for secondary (21 + 28).
    return {width, metrics.height() + 2 * verticalPadding(m_kind)};
}

VarnelPrimaryButtonStyle::VarnelPrimaryButtonStyle() : VarnelButtonStyle(Kind::Primary) { }

VarnelPrimaryButtonStyle *VarnelPrimaryButtonStyle::shared()
{
    // The QPointer turns null when the application object deletes the style, so a later call
    // creates a new one instead of returning a dangling pointer.
    static QPointer<VarnelPrimaryButtonStyle> instance;
    if (!instance) {
        instance = new VarnelPrimaryButtonStyle;
        // The application object must exist by the first call, since it becomes the owner.
        instance->setParent(qApp);
    }
    return instance;
}

VarnelSecondaryButtonStyle::VarnelSecondaryButtonStyle() : VarnelButtonStyle(Kind::Secondary) { }

VarnelSecondaryButtonStyle *VarnelSecondaryButtonStyle::shared()
{
    // Held separately from the primary instance, with the same lifetime rules.
    static QPointer<VarnelSecondaryButtonStyle> instance;
    if (!instance) {
        instance = new VarnelSecondaryButtonStyle;
        instance->setParent(qApp);
    }
    return instance;
}

} // namespace ui
