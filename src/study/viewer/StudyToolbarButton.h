#pragma once

// StudyToolbarButton: a plain button of the study viewer's bars: a system symbol, a text, or both
// side by side, in a theme colour, with the whole frame as hit area. Drawn dimmed while disabled
// and pressed; a focus ring in the accent colour when reached by keyboard; Return and Space press
// it.
// Thread: GUI thread.

#include "ui/NamedColor.h"
#include "ui/views/ReturnClickButton.h"

namespace study {

class StudyToolbarButton : public ui::ReturnClickButton
{
    Q_OBJECT

public:
    enum class Content {
        SymbolOnly,
        TextOnly,
        SymbolAndText,
    };

    StudyToolbarButton(
        Content content, const QString &symbol, const QString &text, ui::NamedColor color, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    ui::NamedColor color() const { return m_color; }
    void setColor(ui::NamedColor color);
    // A fixed square frame (44 points for the study bar's arrows).
    void setSquareFrame(int points);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Content m_content;
    QString m_symbol;
    ui::NamedColor m_color;
    int m_squareFrame = 0;
    bool m_keyboardFocus = false;
};

} // namespace study
