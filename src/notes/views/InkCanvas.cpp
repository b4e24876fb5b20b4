/*
 * Turns pen, mouse and touch input into ink strokes or erasures on squared paper and paints the
 * result. The input handlers reduce their events to begin, extend and finish, which work on one
 * gesture at a time: m_current holds the stroke being drawn, m_erasing marks an erasing gesture
 * and m_erased tells whether it has removed something. A drawn stroke joins m_drawing in finish,
 * while erasing changes m_drawing at once; either way a change is reported at the end of the
 * gesture. Painting recolours copies of the strokes, so the stored colours stay as chosen.
 */
#include "notes/views/InkCanvas.h"

#include "ui/VarnelTheme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTabletEvent>
#include <QTouchEvent>

namespace notes {

namespace {

constexpr qreal eraserRadius = 8;

} // namespace

InkCanvas::InkCanvas(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_AcceptTouchEvents);
    // Qt then skips clearing the background before a paint, so paintEvent has to cover the whole
    // widget itself; its fillRect does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setAccessibleName(tr("Handwritten note canvas"));
    setAccessibleDescription(
        tr("Draw with a pen tablet, a mouse or a touch screen. Use the Tools button to show drawing controls."));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void InkCanvas::setDrawing(const NoteDrawing &drawing)
{
    // An equal drawing is ignored, so handing back what drawingChanged has just reported costs no
    // repaint and keeps a stroke in progress; a different one drops that stroke.
    if (drawing == m_drawing)
        return;
    m_drawing = drawing;
    m_current.reset();
    update();
}

void InkCanvas::setTool(const InkToolSettings &tool)
{
    m_tool = tool;
}

void InkCanvas::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    m_current.reset();
    update();
}

QColor InkCanvas::paperColor(ui::ColorScheme scheme)
{
    return scheme == ui::ColorScheme::Dark ? QColor::fromRgbF(0.125f, 0.135f, 0.155f)
                                           : QColor::fromRgbF(0.975f, 0.97f, 0.95f);
}

QColor InkCanvas::gridColor(ui::ColorScheme scheme)
{
    return scheme == ui::ColorScheme::Dark ? QColor::fromRgbF(0.215f, 0.23f, 0.26f)
                                           : QColor::fromRgbF(0.82f, 0.86f, 0.88f);
}

QColor InkCanvas::displayColor(QRgb stored, ui::ColorScheme scheme)
{
    const QColor color = QColor::fromRgba(stored);
    if (scheme != ui::ColorScheme::Dark)
        return color;
    // Mirror the lightness of dark inks and keep hue and saturation, so black reads as near white
    // and blue, red and green as their light tints; light inks already read on dark paper.
    const float lightness = color.lightnessF();
    if (lightness >= 0.6f)
        return color;
    // Black has lightness 0, mirrors to 1.0 and is held at 0.92; the blue 0xff1f5fbf has about
    // 0.44, mirrors to about 0.56 and is raised to 0.68. Greys have no hue, which Qt gives as -1
    // and fromHslF takes back.
    const float mirrored = std::clamp(1.0f - lightness, 0.68f, 0.92f);
    return QColor::fromHslF(color.hslHueF(), color.hslSaturationF(), mirrored, color.alphaF());
}

QList<qreal> InkCanvas::gridPositions(qreal length)
{
    QList<qreal> positions;
    for (int i = 0;; ++i) {
        const qreal at = gridSpacing + gridSpacing * i; // from the index, not by repeated addition
        // The loop ends only here: a length of 50 gives 24 and 48, a length of 48 still gives
        // both, and one below 24 gives an empty list.
        if (at > length)
            break;
        positions.append(at);
    }
    return positions;
}

void InkCanvas::paintEvent(QPaintEvent *)
{
    const ui::ColorScheme scheme = ui::VarnelTheme::colorScheme();
    QPainter painter(this);
    painter.fillRect(rect(), paperColor(scheme));
    QPainterPath grid;
    const qreal w = width(), h = height();
    for (qreal x : gridPositions(w)) {
        grid.moveTo(x, 0);
        grid.lineTo(x, h);
    }
    for (qreal y : gridPositions(h)) {
        grid.moveTo(0, y);
        grid.lineTo(w, y);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(grid, QPen(gridColor(scheme), gridLineWidth));
    const auto shown = [scheme](InkStroke stroke) {
        stroke.color = displayColor(stroke.color, scheme).rgba();
        return stroke;
    };
    for (const InkStroke &stroke : m_drawing.strokes())
        NoteDrawing::renderStroke(painter, shown(stroke));
    if (m_current)
        NoteDrawing::renderStroke(painter, shown(*m_current));
}

void InkCanvas::begin(const QPointF &point, float pressure)
{
    if (m_readOnly)
        return;
    Q_EMIT interactionBegan();
    if (m_tool.kind == InkToolKind::Eraser) {
        m_erasing = true;
        m_erased = m_drawing.eraseAt(point, eraserRadius);
        update();
        return;
    }
    InkStroke stroke;
    stroke.tool = m_tool.kind == InkToolKind::Marker ? InkTool::Marker : InkTool::Pen;
    stroke.color = m_tool.color;
    stroke.width = m_tool.width;
    stroke.points.append({float(point.x()), float(point.y()), std::clamp(pressure, 0.0f, 1.0f)});
    m_current = stroke;
    update();
}

void InkCanvas::extend(const QPointF &point, float pressure)
{
    if (m_erasing) {
        // eraseAt stands first so that it runs on every move; with m_erased first, the short
        // circuit would stop erasing after the first hit.
        m_erased = m_drawing.eraseAt(point, eraserRadius) || m_erased;
        update();
        return;
    }
    if (!m_current)
        return;
    // A repeated position adds no point, even if the pressure has changed. Both sides are compared
    // as float, because points are stored that way and a qreal could differ by rounding alone.
    const InkPoint &last = m_current->points.back();
    if (last.x == float(point.x()) && last.y == float(point.y()))
        return;
    m_current->points.append({float(point.x()), float(point.y()), std::clamp(pressure, 0.0f, 1.0f)});
    update();
}

void InkCanvas::finish()
{
    if (m_erasing) {
        m_erasing = false;
        if (std::exchange(m_erased, false))
            Q_EMIT drawingChanged(m_drawing);
        return;
    }
    if (!m_current)
        return;
    m_drawing.addStroke(std::move(*m_current));
    // A moved-from optional still holds a value, so without the reset paintEvent would go on
    // drawing a leftover stroke and a later extend would add to it.
    m_current.reset();
    update();
    Q_EMIT drawingChanged(m_drawing);
}

void InkCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    begin(event->position(), 0.5f);
}

void InkCanvas::mouseMoveEvent(QMouseEvent *event)
{
    // In a move event button() is NoButton, so the held buttons are tested instead.
    if (event->buttons() & Qt::LeftButton)
        extend(event->position(), 0.5f);
}

void InkCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        finish();
}

void InkCanvas::tabletEvent(QTabletEvent *event)
{
    const float pressure = float(event->pressure());
    switch (event->type()) {
    case QEvent::TabletPress:
        setFocus(Qt::OtherFocusReason);
        // The pen's eraser end erases whatever tool is chosen.
        if (event->pointerType() == QPointingDevice::PointerType::Eraser) {
            const InkToolSettings chosen = m_tool;
            // begin reads m_tool, so the eraser is set just for that call; extend and finish go by
            // m_erasing, which lets the chosen tool be restored before the pen moves.
            m_tool.kind = InkToolKind::Eraser;
            begin(event->position(), pressure);
            m_tool = chosen;
        } else {
            begin(event->position(), pressure);
        }
        break;
    case QEvent::TabletMove:
        extend(event->position(), pressure);
        break;
    case QEvent::TabletRelease:
        finish();
        break;
    default:
        break;
    }
    // An ignored tablet event makes Qt send a mouse event in its place, which would feed the same
    // gesture in twice.
    event->accept();
}

bool InkCanvas::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto *touch = static_cast<QTouchEvent *>(event);
        if (touch->points().isEmpty())
            return true;
        // Just the front point is used, so further fingers start no strokes of their own; touch is
        // given the fixed middle pressure 0.5, as the mouse is.
        const QEventPoint &point = touch->points().front();
        if (event->type() == QEvent::TouchBegin)
            begin(point.position(), 0.5f);
        else if (event->type() == QEvent::TouchUpdate)
            extend(point.position(), 0.5f);
        else
            finish();
        event->accept();
        return true;
    }
    default:
        return QWidget::event(event);
    }
}

} // namespace notes
