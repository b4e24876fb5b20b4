#pragma once

// SymbolView: one system symbol drawn in a theme colour at a fixed size, optionally on a circle.
// Decorative: hidden from assistive technologies unless given a name.
// Thread: GUI thread.

#include "ui/NamedColor.h"

#include <QWidget>

#include <optional>

namespace ui {

class SymbolView : public QWidget
{
    Q_OBJECT
public:
    // `points`: the symbol's box; the widget is that size unless a frame is set.
    SymbolView(const QString &symbol, int points, NamedColor color, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    void setColor(NamedColor color, qreal opacity = 1.0);
    NamedColor color() const { return m_color; }
    // A fixed frame larger than the symbol, optionally filled with a circle.
    void setFrame(QSize frame, std::optional<NamedColor> circle = std::nullopt);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    int m_points;
    NamedColor m_color;
    qreal m_opacity = 1.0;
    QSize m_frame;
    std::optional<NamedColor> m_circle;
};

} // namespace ui
