/*
 * Draws a button in one of two looks, chosen for good by the constructor used, around whatever
 * layout the caller installs. Size questions go to that layout when there is one, and to fixed
 * sizes otherwise. paintEvent() hands over to the painter of the look; both read the flag
 * focusInEvent() keeps, so the focus ring depends on how the focus arrived.
 */
#include "CardButton.h"

#include "ui/VarnelTheme.h"
#include "ui/views/RoundedSurface.h"

#include <QChildEvent>
#include <QFocusEvent>
#include <QLayout>
#include <QPainter>

namespace ui {

CardButton::CardButton(ui::NamedColor fill, qreal radius, ui::NamedColor border, QWidget *parent)
    : ui::ReturnClickButton(parent), m_look(Look::Outlined), m_fill(fill), m_radius(radius), m_border(border)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag a parent layout would not ask heightForWidth(), and wrapped text inside
    // could be cut off.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

CardButton::CardButton(ui::NamedColor fill, qreal radius, QWidget *parent)
    : ui::ReturnClickButton(parent), m_look(Look::Plate), m_fill(fill), m_radius(radius)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Only paintOutlined() reads this flag, so it has no effect on a plate.
void CardButton::setBrandFill()
{
    m_brandFill = true;
    update();
}

void CardButton::setBorder(std::optional<ui::NamedColor> border, qreal opacity)
{
    if (border == m_border && opacity == m_borderOpacity)
        return;
    m_border = border;
    m_borderOpacity = opacity;
    update();
}

QSize CardButton::sizeHint() const
{
    if (layout())
        return layout()->sizeHint();
    return m_look == Look::Outlined ? QSize(200, 44) : QSize(120, 46);
}

QSize CardButton::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize() : QSize(44, 44);
}

bool CardButton::hasHeightForWidth() const
{
    return layout() && layout()->hasHeightForWidth();
}

// The total height includes the layout's margins; -1 is Qt's answer for a height that does not
// depend on the width.
int CardButton::heightForWidth(int width) const
{
    return layout() ? layout()->totalHeightForWidth(width) : -1;
}

void CardButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (m_look == Look::Outlined)
        paintOutlined(painter, box);
    else
        paintPlate(painter, box);
}

void CardButton::paintOutlined(QPainter &painter, const QRectF &box)
{
    if (m_brandFill) {
        QLinearGradient gradient = ui::VarnelTheme::brandGradient();
        // Gradient coordinates become fractions of the filled shape, so the gradient stretches
        // with the card.
        gradient.setCoordinateMode(QGradient::ObjectMode);
        painter.fillPath(ui::RoundedSurface::outline(box, m_radius), gradient);
    } else {
        painter.fillPath(ui::RoundedSurface::outline(box, m_radius), ui::VarnelTheme::color(m_fill));
        if (m_border) {
            QColor line = ui::VarnelTheme::color(*m_border);
            // Scales the colour's own alpha instead of replacing it: alpha 0.5 at opacity 0.4
            // gives 0.2.
            line.setAlphaF(line.alphaF() * m_borderOpacity);
            painter.setPen(QPen(line, 1.0));
            // A 1-wide stroke is centred on its path, so moving the path in by 0.5 keeps the whole
            // line inside the widget. The radius shrinks by the same amount to stay parallel to
            // the edge: 12 becomes 11.5.
            painter.drawPath(ui::RoundedSurface::outline(box.adjusted(0.5, 0.5, -0.5, -0.5), m_radius - 0.5));
        }
    }
    if (isDown())
        painter.fillPath(ui::RoundedSurface::outline(box, m_radius), QColor(0, 0, 0, 20));
    if (hasFocus() && m_keyboardFocus) {
        painter.setPen(QPen(ui::VarnelTheme::color(ui::NamedColor::VAccent), 2.0));
        painter.drawPath(ui::RoundedSurface::outline(box.adjusted(1, 1, -1, -1), m_radius - 1));
    }
}

void CardButton::paintPlate(QPainter &painter, const QRectF &box)
{
    // Disabled wins over pressed. The opacity reaches only what this painter draws; child widgets
    // paint themselves and do not fade with it.
    painter.setOpacity(!isEnabled() ? 0.6 : (isDown() ? 0.75 : 1.0));
    painter.fillPath(ui::RoundedSurface::outline(box, m_radius), ui::VarnelTheme::color(m_fill));
    if (m_border) {
        QColor line = ui::VarnelTheme::color(*m_border);
        line.setAlphaF(line.alphaF() * m_borderOpacity);
        painter.setPen(QPen(line, 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(ui::RoundedSurface::outline(box.adjusted(0.5, 0.5, -0.5, -0.5), m_radius));
    }
    if (hasFocus() && m_keyboardFocus) {
        // Undoes the fade, so the ring stays at full strength while the plate is pressed.
        painter.setOpacity(1.0);
        painter.setPen(QPen(ui::VarnelTheme::color(ui::NamedColor::VAccent), 2.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(ui::RoundedSurface::outline(box.adjusted(1, 1, -1, -1), m_radius));
    }
}

void CardButton::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // Any other reason, such as a mouse click, clears the flag, so clicking a card shows no ring.
    m_keyboardFocus
        = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void CardButton::childEvent(QChildEvent *event)
{
    QAbstractButton::childEvent(event);
    // A plate leaves its children's mouse handling to the caller that lays them out.
    if (m_look == Look::Outlined && event->added()) {
        // The child may still be under construction when this event arrives, so nothing more
        // specific than QWidget can be relied on. Children that are not widgets, such as layouts,
        // fail the cast and are skipped.
        if (auto *child = qobject_cast<QWidget *>(event->child()))
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

} // namespace ui
