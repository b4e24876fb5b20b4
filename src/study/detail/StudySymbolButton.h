#pragma once

// StudySymbolButton: a toolbar button drawn as one system symbol whose symbol and colour can
// change (the page's bookmark toggle). The frame is all hit area; a focus ring in the accent
// colour under keyboard focus; Return and Space press it.
// Thread: GUI thread.

#include "ui/NamedColor.h"
#include "ui/views/ReturnClickButton.h"

namespace study {

class StudySymbolButton : public ui::ReturnClickButton
{
    Q_OBJECT
public:
    StudySymbolButton(const QString &symbol, ui::NamedColor color, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    ui::NamedColor color() const { return m_color; }
    void setSymbol(const QString &symbol, ui::NamedColor color);
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    QString m_symbol;
    ui::NamedColor m_color;
    bool m_keyboardFocus = false;
};

} // namespace study
