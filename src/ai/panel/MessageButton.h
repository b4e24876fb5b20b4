#pragma once

// MessageButton: a borderless button of the message views: a system symbol beside a text, both in
// one theme colour and font, at least 44 points high and as wide as its content. It fades while
// pressed, shows a focus ring when reached by keyboard, and Return and Space press it. Its text is
// also its accessible name.
// Thread: GUI thread.

#include "ui/NamedColor.h"
#include "ui/views/ReturnClickButton.h"

namespace ai::panel {

class MessageButton : public ui::ReturnClickButton
{
    Q_OBJECT
public:
    MessageButton(
        const QString &symbol, const QString &text, const QFont &font, ui::NamedColor color, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    // Changes the symbol and the text together (Copy becomes Copied).
    void setContent(const QString &symbol, const QString &text);
    // A second, smaller symbol after the text (a disclosure's chevron); empty for none.
    void setTrailingSymbol(const QString &symbol);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    QString m_symbol;
    QString m_trailing;
    ui::NamedColor m_color;
    bool m_keyboardFocus = false;
};

} // namespace ai::panel
