#pragma once

// TextLinkButton: a button drawn as its text alone in a theme colour and font (no plate), at least
// 32 points tall; fades while pressed and shows a focus ring under keyboard focus. Used for
// "Read full description", "Show less" and "Refresh".
// Thread: GUI thread.

#include "ui/NamedColor.h"
#include "ui/views/ReturnClickButton.h"

namespace ui {

class TextLinkButton : public ui::ReturnClickButton
{
    Q_OBJECT
public:
    TextLinkButton(const QString &text, const QFont &font, ui::NamedColor color, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    ui::NamedColor m_color;
    bool m_keyboardFocus = false;
};

} // namespace ui
