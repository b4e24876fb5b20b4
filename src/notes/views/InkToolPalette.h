#pragma once

// InkToolPalette: the drawing tools shown over the bottom of the handwriting canvas: pen, marker
// and eraser, four ink colours and three line widths. Choosing an item emits toolChanged with the
// whole setting; the pen starts black at 2.2 points.
//
// Thread: GUI thread.

#include "notes/views/InkCanvas.h"

#include <QWidget>

class QButtonGroup;

namespace notes {

class InkToolPalette : public QWidget
{
    Q_OBJECT
public:
    explicit InkToolPalette(QWidget *parent = nullptr);

    const InkToolSettings &settings() const { return m_settings; }

Q_SIGNALS:
    void toolChanged(const notes::InkToolSettings &settings);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void choose();

    InkToolSettings m_settings;
    QButtonGroup *m_tools;
    QButtonGroup *m_colors;
    QButtonGroup *m_widths;
};

} // namespace notes
