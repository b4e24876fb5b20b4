#pragma once

// FigureText: one line of text in a theme colour, aligned to the leading or trailing edge, that
// never wraps (figures, counts). Colours come from the theme when painting, so a change of
// appearance repaints it.
//
// Thread: GUI thread.

#include "ui/NamedColor.h"

#include <QWidget>

namespace learner {

class FigureText : public QWidget
{
    Q_OBJECT
public:
    FigureText(const QString &text, ui::NamedColor color, Qt::Alignment alignment, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    void setColor(ui::NamedColor color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    ui::NamedColor m_color;
    Qt::Alignment m_alignment;
};

} // namespace learner
