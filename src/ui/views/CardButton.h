#pragma once

// CardButton: a card that is also a button: a rounded rectangle filled with a theme colour and
// outlined by a 1-point border inside it, holding whatever the caller lays out in it; the whole
// shape is the hit area. Darkens slightly while pressed, shows a ring in the accent colour under
// keyboard focus, and Return or Space press it. Its children are hidden from mouse events, so
// clicks anywhere on it reach the card.
// Thread: GUI thread.

#include "ui/NamedColor.h"
#include "ui/views/ReturnClickButton.h"

namespace ui {

class CardButton : public ui::ReturnClickButton
{
    Q_OBJECT
public:
    CardButton(ui::NamedColor fill, qreal radius, ui::NamedColor border, QWidget *parent = nullptr);

    // Fills the card with the theme's brand gradient instead of its colour, without the border.
    void setBrandFill();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void childEvent(QChildEvent *event) override;

private:
    ui::NamedColor m_fill;
    qreal m_radius;
    ui::NamedColor m_border;
    bool m_keyboardFocus = false;
    bool m_brandFill = false;
};

} // namespace ui
