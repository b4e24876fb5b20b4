#pragma once

// HandwritingPane: the ink half of the note editor: the heading "Handwriting" with a Tools button
// (focuses the canvas and shows the drawing tools) and, while there is ink, a Clear button (asks
// the editor to confirm); the squared paper with the canvas; and a short note on how handwriting
// is kept. The drawing tools also appear the first time the learner touches the canvas.
//
// Handwriting stored in a form this version cannot read is not shown: the paper says so, takes no
// ink, and Clear stays offered so the learner can replace it.
//
// Thread: GUI thread. Signals: drawingChanged after every stroke or erasure; clearRequested.

#include "notes/NoteDrawing.h"

#include <QWidget>

class QLabel;

namespace notes {

class InkCanvas;
class InkToolPalette;
class NoteButton;

class HandwritingPane : public QWidget
{
    Q_OBJECT
public:
    explicit HandwritingPane(QWidget *parent = nullptr);

    void setDrawing(const NoteDrawing &drawing, bool unreadable);
    InkCanvas *canvas() const { return m_canvas; }
    InkToolPalette *toolPalette() const { return m_palette; }
    bool hasActivatedDrawingTools() const { return m_hasActivatedDrawingTools; }
    int toolPickerRequests() const { return m_toolPickerRequest; }
    // What the Tools button does: focus the canvas and show the tools.
    void requestTools();

Q_SIGNALS:
    void drawingChanged(const notes::NoteDrawing &drawing);
    void clearRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void activateDrawingTools();
    void placePalette();
    void updateClear();

    QWidget *m_paper;
    InkCanvas *m_canvas;
    InkToolPalette *m_palette;
    QLabel *m_unreadable;
    NoteButton *m_tools;
    NoteButton *m_clear;
    QList<QLabel *> m_labels;
    bool m_unreadableShown = false;
    bool m_hasActivatedDrawingTools = false;
    int m_toolPickerRequest = 0;
};

} // namespace notes
