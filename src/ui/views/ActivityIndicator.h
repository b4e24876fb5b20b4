#pragma once

// ActivityIndicator: a small spinning arc in a theme colour, turning while visible.
// Thread: GUI thread.

#include "ui/NamedColor.h"

#include <QWidget>

class QVariantAnimation;

namespace ui {

class ActivityIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit ActivityIndicator(NamedColor color, int size = 20, QWidget *parent = nullptr);

    // Draws the indicator at a rotation (0..1 of a turn) into a box.
    static void paint(QPainter &painter, const QRectF &box, const QColor &color, qreal turn);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    NamedColor m_color;
    QVariantAnimation *m_animation;
};

} // namespace ui
