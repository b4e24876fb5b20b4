#pragma once

// StudyCardButton: a button drawn as a rounded plate in a theme colour, optionally outlined inside
// its edge, holding child widgets in its layout (symbols and texts that let clicks through). The
// saved-details card, the Brevix rows, the status menu's face and the note button are built on
// it. It fades while pressed, dims while disabled, shows a focus ring under keyboard focus and
// answers Return and Space.
// Thread: GUI thread.

#include "ui/NamedColor.h"
#include "ui/views/ReturnClickButton.h"

#include <optional>

class QBoxLayout;

namespace study {

class StudyCardButton : public ui::ReturnClickButton
{
    Q_OBJECT
public:
    StudyCardButton(ui::NamedColor fill, qreal radius, QWidget *parent = nullptr);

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

private:
    ui::NamedColor m_fill;
    qreal m_radius;
    std::optional<ui::NamedColor> m_border;
    qreal m_borderOpacity = 1.0;
    bool m_keyboardFocus = false;
};

} // namespace study
