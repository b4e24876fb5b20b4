#pragma once

// SymbolButton: a plain button drawn as one system symbol in a theme colour, centred in a fixed
// frame that is all hit area, optionally on a rounded plate. Used for the account button, the
// search field's clear button, the sidebar toggle and the share button. A keyboard focus ring in
// the accent colour; Return and Space press it.
// Thread: GUI thread.

#include "ui/NamedColor.h"
#include "ui/views/ReturnClickButton.h"

#include <optional>

namespace ui {

class SymbolButton : public ui::ReturnClickButton
{
    Q_OBJECT
public:
    SymbolButton(const QString &symbol, int points, ui::NamedColor color, QSize frame, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    // A rounded rectangle behind the symbol.
    void setPlate(ui::NamedColor fill, qreal radius);

    QSize sizeHint() const override { return m_frame; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    QString m_symbol;
    int m_points;
    ui::NamedColor m_color;
    QSize m_frame;
    std::optional<ui::NamedColor> m_plate;
    qreal m_plateRadius = 0;
    bool m_keyboardFocus = false;
};

} // namespace ui
