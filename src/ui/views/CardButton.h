#pragma once

// CardButton: a card that is also a button: a rounded rectangle filled with a theme colour,
// holding whatever the caller lays out in it; the whole shape is the hit area. Two looks:
// - an outlined card (the browsing screens): a 1-point border inside its edge, or the brand
//   gradient without one; darkens slightly while pressed; its children are hidden from mouse
//   events, so clicks anywhere on it reach the card;
// - a plate (the Lernit page's saved-details card, Brevix rows, status menu face and note
//   button): no border until setBorder(); fades while pressed and dims while disabled.
// Both show a ring in the accent colour under keyboard focus, and Return or Space press them.
// Thread: GUI thread.

#include "ui/NamedColor.h"
#include "ui/views/ReturnClickButton.h"

#include <optional>

namespace ui {

class CardButton : public ui::ReturnClickButton
{
    Q_OBJECT
public:
    // An outlined card.
    CardButton(ui::NamedColor fill, qreal radius, ui::NamedColor border, QWidget *parent = nullptr);
    // A plate.
    CardButton(ui::NamedColor fill, qreal radius, QWidget *parent = nullptr);

    // Fills the card with the theme's brand gradient instead of its colour, without the border.
    void setBrandFill();
    // The border, drawn at `opacity` of its colour; none when empty.
    void setBorder(std::optional<ui::NamedColor> border, qreal opacity = 1.0);
    std::optional<ui::NamedColor> border() const { return m_border; }
    qreal borderOpacity() const { return m_borderOpacity; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void childEvent(QChildEvent *event) override;

private:
    enum class Look {
        Outlined,
        Plate,
    };

    void paintOutlined(QPainter &painter, const QRectF &box);
    void paintPlate(QPainter &painter, const QRectF &box);

    Look m_look;
    ui::NamedColor m_fill;
    qreal m_radius;
    std::optional<ui::NamedColor> m_border;
    qreal m_borderOpacity = 1.0;
    bool m_keyboardFocus = false;
    bool m_brandFill = false;
};

} // namespace ui
