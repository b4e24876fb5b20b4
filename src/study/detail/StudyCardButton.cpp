/*
 * Draws the plate, border and focus ring by hand and takes its size from the layout that holds its
 * children. Without a layout, fixed fallback sizes apply. Border and focus state are kept as
 * members that paintEvent() reads, so a border change only has to store the values and request a
 * repaint.
 */
#include "StudyCardButton.h"

#include "ui/VarnelTheme.h"
#include "ui/views/RoundedSurface.h"

#include <QFocusEvent>
#include <QLayout>
#include <QPainter>

namespace study {

StudyCardButton::StudyCardButton(ui::NamedColor fill, qreal radius, QWidget *parent)
    : ui::ReturnClickButton(parent), m_fill(fill), m_radius(radius)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Wrapping texts inside make the height depend on the width, so the policy announces it to the
    // parent layout.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// An empty optional removes the border. Unchanged values return early and cost no repaint.
void StudyCardButton::setBorder(std::optional<ui::NamedColor> border, qreal opacity)
{
    if (border == m_border && opacity == m_borderOpacity)
        return;
    m_border = border;
    m_borderOpacity = opacity;
    update();
}

QSize StudyCardButton::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QSize(120, 46);
}

QSize StudyCardButton::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize() : QSize(44, 44);
}

bool StudyCardButton::hasHeightForWidth() const
{
    return layout() && layout()->hasHeightForWidth();
}

int StudyCardButton::heightForWidth(int width) const
{
    // -1 is Qt's answer for a widget whose height does not depend on its width.
    return layout() ? layout()->totalHeightForWidth(width) : -1;
}

void StudyCardButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Disabled is tested first, so it decides the opacity even if the button is also down.
    painter.setOpacity(!isEnabled() ? 0.6 : (isDown() ? 0.75 : 1.0));
    const QRectF box(rect());
    painter.fillPath(ui::RoundedSurface::outline(box, m_radius), ui::VarnelTheme::color(m_fill));
    if (m_border) {
        QColor line = ui::VarnelTheme::color(*m_border);
        // Scales the theme colour's own alpha: 0.8 with an opacity of 0.55 gives 0.44, before the
        // painter's opacity applies.
        line.setAlphaF(line.alphaF() * m_borderOpacity);
        painter.setPen(QPen(line, 1.0));
        painter.setBrush(Qt::NoBrush);
        // A 1-pixel pen straddles its path, so the half-pixel inset keeps the whole line inside
        // the widget.
        painter.drawPath(ui::RoundedSurface::outline(box.adjusted(0.5, 0.5, -0.5, -0.5), m_radius));
    }
    if (hasFocus() && m_keyboardFocus) {
        // Restores full strength, so the ring does not fade with a pressed plate.
        painter.setOpacity(1.0);
        painter.setPen(QPen(ui::VarnelTheme::color(ui::NamedColor::VAccent), 2.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(ui::RoundedSurface::outline(box.adjusted(1, 1, -1, -1), m_radius));
    }
}

void StudyCardButton::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // Any other reason, such as a mouse click, clears the flag, and the button then has focus
    // without a ring.
    m_keyboardFocus
        = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

} // namespace study
