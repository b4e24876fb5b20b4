#pragma once

// SymbolButton: a plain button drawn as a system symbol, a text, or both side by side, in a theme
// colour, with the whole frame as hit area. Two configurations:
// - a symbol alone centred in a fixed frame, optionally on a rounded plate (the account button,
//   the search field's clear button, the sidebar toggle, the share and bookmark buttons);
// - a bar button of the study viewer: an 18-point symbol, a text or both in the body font, at
//   least 36 points high and as wide as its content (or a fixed square frame), drawn dimmed while
//   disabled.
// Both fade while pressed, show a focus ring in the accent colour when reached by keyboard, and
// Return and Space press them.
// Thread: GUI thread.

#include "ui/NamedColor.h"
#include "ui/views/ReturnClickButton.h"

#include <QColor>
#include <QString>

#include <optional>

class QPainter;

namespace ui {

class SymbolButton : public ui::ReturnClickButton
{
    Q_OBJECT
public:
    enum class Content {
        SymbolOnly,
        TextOnly,
        SymbolAndText,
    };

    // A symbol of `points` centred in a fixed `frame`.
    SymbolButton(const QString &symbol, int points, ui::NamedColor color, QSize frame, QWidget *parent = nullptr);
    // A bar button; `text` is also its accessible name, shown only when `content` asks for it.
    SymbolButton(
        Content content, const QString &symbol, const QString &text, ui::NamedColor color, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    ui::NamedColor color() const { return m_color; }
    void setColor(ui::NamedColor color);
    // A rounded rectangle behind the symbol.
    void setPlate(ui::NamedColor fill, qreal radius);
    // A fixed square frame (44 points for the study bar's arrows).
    void setSquareFrame(int points);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    enum class Disabled {
        Plain,
        Dimmed,
    };

    Content m_content = Content::SymbolOnly;
    QString m_symbol;
    int m_points;
    ui::NamedColor m_color;
    QSize m_frame;
    Disabled m_disabled = Disabled::Plain;
    std::optional<ui::NamedColor> m_plate;
    qreal m_plateRadius = 0;
    bool m_keyboardFocus = false;
};

// Draws a symbol of `symbolPoints` (none at 0) and `text` (none when empty) side by side, `gap` apart
// when both are there, centred in `widget` and in `color`; the painter's font is the widget's.
void drawCentredSymbolAndText(QPainter &painter, const QWidget &widget, const QString &symbol, int symbolPoints,
    const QString &text, int gap, const QColor &color);

} // namespace ui
