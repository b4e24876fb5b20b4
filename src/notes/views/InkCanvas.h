#pragma once

// InkCanvas: the squared paper of the handwriting pane with the ink on it. The learner draws with
// a pen tablet (QTabletEvent, its pressure thins or thickens the line), a mouse or a touch screen;
// the eraser removes whole strokes it passes over. Every finished stroke or erasure emits
// drawingChanged with the whole drawing; setDrawing from outside replaces it silently.
//
// The paper is light cream (0.975, 0.97, 0.95) or a dark mid-tone (0.58, 0.56, 0.51) with grid
// lines every 24 points (none at 0) 0.6 wide; the ink keeps its own colours in both schemes.
// While the canvas is read-only (handwriting that cannot be shown) it takes no input.
//
// Thread: GUI thread.

#include "notes/NoteDrawing.h"
#include "ui/ColorScheme.h"

#include <QWidget>

#include <optional>

namespace notes {

enum class InkToolKind {
    Pen,
    Marker,
    Eraser,
};

struct InkToolSettings
{
    InkToolKind kind = InkToolKind::Pen;
    QRgb color = 0xff000000;
    float width = 2.2f;
};

class InkCanvas : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal gridSpacing = 24;
    static constexpr qreal gridLineWidth = 0.6;

    explicit InkCanvas(QWidget *parent = nullptr);

    const NoteDrawing &drawing() const { return m_drawing; }
    void setDrawing(const NoteDrawing &drawing);
    const InkToolSettings &tool() const { return m_tool; }
    void setTool(const InkToolSettings &tool);
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

    static QColor paperColor(ui::ColorScheme scheme);
    static QColor gridColor(ui::ColorScheme scheme);
    // The colour a stroke of `stored` colour is shown in: as stored on light paper; on dark paper
    // dark inks are lightened (black shows near white) so that every ink stays readable. The stored
    // colour, and so the saved note and its export on white, never changes.
    static QColor displayColor(QRgb stored, ui::ColorScheme scheme);
    // Positions of the grid lines across a length: 24, 48, ... up to and including `length`.
    static QList<qreal> gridPositions(qreal length);

    QSize sizeHint() const override { return {320, 320}; }

Q_SIGNALS:
    void drawingChanged(const notes::NoteDrawing &drawing);
    // The learner put the pen, mouse or finger down on the canvas.
    void interactionBegan();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void tabletEvent(QTabletEvent *event) override;
    bool event(QEvent *event) override;

private:
    void begin(const QPointF &point, float pressure);
    void extend(const QPointF &point, float pressure);
    void finish();

    NoteDrawing m_drawing;
    std::optional<InkStroke> m_current;
    bool m_erasing = false;
    bool m_erased = false;
    InkToolSettings m_tool;
    bool m_readOnly = false;
};

} // namespace notes
