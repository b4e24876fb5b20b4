#pragma once

// PanelButton: the drawn buttons of the Ask-AI panel's bottom area: a system symbol, a text, or
// both, in one theme colour, optionally on a capsule fill (the quick-action chips). It is as wide as
// its content plus padding and at least as high as asked; it fades while pressed and while
// disabled, shows a focus ring when reached by keyboard, and Return and Space press it. The text,
// or the accessible name given for a symbol alone, is what assistive technologies read.
// Thread: GUI thread.

#include "ui/NamedColor.h"
#include "ui/views/ReturnClickButton.h"

#include <optional>

namespace ai::panel {

class PanelButton : public ui::ReturnClickButton
{
    Q_OBJECT
public:
    struct Look
    {
        int symbolPoints = 14;
        ui::NamedColor color = ui::NamedColor::VAccentText;
        std::optional<ui::NamedColor> capsule;
        int horizontalPadding = 0;
        int minimumHeight = 0;
        // The symbol after the text (a menu's chevron) rather than before it.
        bool symbolAfterText = false;
        // Longer texts end in an ellipsis; 0: no limit.
        int maximumTextWidth = 0;
    };

    PanelButton(
        const QString &symbol, const QString &text, const QFont &font, const Look &look, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The text as drawn at the present width: whole when the button has its size hint.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int textWidth() const;

    QString m_symbol;
    Look m_look;
    bool m_keyboardFocus = false;
};

} // namespace ai::panel
