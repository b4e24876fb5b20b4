/*
 * Builds the handwriting half of the note editor: a heading with two buttons, a paper holding
 * canvas, tool palette and message, and a footnote. A change on the canvas first updates the Clear
 * button and is then passed on as this pane's own signal. Clear only emits a request, so the
 * strokes stay until the receiver acts. Tools, or the start of an interaction on the canvas,
 * focuses the canvas and shows the palette, unless the drawing is marked unreadable. The palette
 * and the message lie outside any layout, so placePalette has to run after each change of the
 * paper's size.
 */
#include "notes/views/HandwritingPane.h"

#include "notes/views/InkCanvas.h"
#include "notes/views/InkToolPalette.h"
#include "notes/views/NoteButton.h"
#include "ui/VarnelTheme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace notes {

namespace {

// The paper's frame: the canvas clipped to a rounded rectangle outlined in black at 22 %.
class PaperFrame : public QWidget
{
public:
    explicit PaperFrame(QWidget *parent) : QWidget(parent) { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0, 0, 0, 56), 1));
        // The half-pixel inset centres the one-pixel outline on whole pixels, which keeps its
        // straight edges sharp.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
    void resizeEvent(QResizeEvent *) override
    {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 13, 13);
        // The canvas is found by its object name, so the name set in HandwritingPane's constructor
        // must stay the same as this one; otherwise it gets neither size nor mask.
        if (QWidget *canvas = findChild<QWidget *>(QStringLiteral("study-note-canvas"))) {
            canvas->setGeometry(rect().adjusted(1, 1, -1, -1));
            // The path is in the frame's coordinates, while the canvas begins at 1, 1, so the mask
            // is moved back by one pixel.
            QPainterPath local = path.translated(-1, -1);
            // The mask keeps the canvas's square corners from covering the rounded outline, and
            // clicks there don't reach it.
            canvas->setMask(QRegion(local.toFillPolygon().toPolygon()));
        }
    }
};

QLabel *paneLabel(const QString &text, const QFont &font, ui::NamedColor color, QWidget *parent)
{
    auto *made = new QLabel(text, parent);
    made->setTextFormat(Qt::PlainText);
    made->setFont(font);
    made->setWordWrap(true);
    // Remembers the colour's name, not its value, so changeEvent can look it up again when the
    // palette changes.
    made->setProperty("noteColor", int(color));
    QPalette palette = made->palette();
    palette.setColor(QPalette::WindowText, ui::VarnelTheme::color(color));
    made->setPalette(palette);
    return made;
}

} // namespace

HandwritingPane::HandwritingPane(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    QLabel *title
        = paneLabel(tr("Handwriting"), ui::VarnelTheme::font(17, QFont::DemiBold), ui::NamedColor::VInk, this);
    title->setObjectName(QStringLiteral("study-note-ink-heading"));
    heading->addWidget(title);
    heading->addStretch(1);
    m_tools = new NoteButton(tr("Tools"), NoteButton::Role::Plain, this);
    m_tools->setObjectName(QStringLiteral("study-note-show-tools"));
    m_tools->setLabelFont(ui::VarnelTheme::font(ui::TextStyle::Footnote));
    m_tools->setAccessibleDescription(tr("Focuses the canvas and shows the drawing tools"));
    heading->addWidget(m_tools);
    m_clear = new NoteButton(tr("Clear"), NoteButton::Role::Destructive, this);
    m_clear->setObjectName(QStringLiteral("study-note-clear-ink"));
    m_clear->setLabelFont(ui::VarnelTheme::font(ui::TextStyle::Footnote));
    heading->addWidget(m_clear);
    column->addLayout(heading);

    m_paper = new PaperFrame(this);
    m_paper->setObjectName(QStringLiteral("study-note-paper"));
    m_canvas = new InkCanvas(m_paper);
    m_canvas->setObjectName(QStringLiteral("study-note-canvas"));
    m_unreadable = paneLabel(tr("This handwriting can’t be shown by this version of Varnel. It stays saved as it is "
                                "unless you clear it."),
        ui::VarnelTheme::font(15, QFont::DemiBold), ui::NamedColor::VInk, m_paper);
    m_unreadable->setObjectName(QStringLiteral("study-note-ink-unreadable"));
    m_unreadable->setAlignment(Qt::AlignCenter);
    m_unreadable->hide();
    m_palette = new InkToolPalette(m_paper);
    m_palette->hide();
    m_paper->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The layout may resize the paper separately from the pane, so its own resizes are watched
    // too.
    m_paper->installEventFilter(this);
    column->addWidget(m_paper, 1);

    QLabel *note = paneLabel(tr("Handwriting is saved as editable vector ink. Formula recognition and LaTeX conversion "
                                "are not included yet."),
        ui::VarnelTheme::font(ui::TextStyle::Caption), ui::NamedColor::VInkTertiary, this);
    note->setObjectName(QStringLiteral("study-note-ink-footnote"));
    note->setContentsMargins(0, 0, 0, 6);
    column->addWidget(note);

    connect(m_tools, &QAbstractButton::clicked, this, &HandwritingPane::requestTools);
    connect(m_clear, &QAbstractButton::clicked, this, &HandwritingPane::clearRequested);
    connect(m_canvas, &InkCanvas::interactionBegan, this, &HandwritingPane::activateDrawingTools);
    connect(m_canvas, &InkCanvas::drawingChanged, this, [this](const NoteDrawing &drawing) {
        updateClear();
        Q_EMIT drawingChanged(drawing);
    });
    connect(m_palette, &InkToolPalette::toolChanged, m_canvas, &InkCanvas::setTool);
    updateClear();
}

// Shows a drawing or, when it is unreadable, the message over a read-only canvas. The palette
// isn't hidden here if it is already open.
void HandwritingPane::setDrawing(const NoteDrawing &drawing, bool unreadable)
{
    m_unreadableShown = unreadable;
    m_canvas->setDrawing(drawing);
    m_canvas->setReadOnly(unreadable);
    m_unreadable->setVisible(unreadable);
    placePalette();
    updateClear();
}

void HandwritingPane::requestTools()
{
    ++m_toolPickerRequest;
    // After the update that noticed the request, as the canvas may be new.
    QTimer::singleShot(0, this, &HandwritingPane::activateDrawingTools);
}

// Does nothing for an unreadable drawing, since its canvas is read-only.
void HandwritingPane::activateDrawingTools()
{
    if (m_unreadableShown)
        return;
    if (!m_canvas->hasFocus())
        m_canvas->setFocus(Qt::OtherFocusReason);
    m_palette->show();
    // The canvas, the message and the palette share one parent, so the palette has to be lifted
    // above its siblings.
    m_palette->raise();
    placePalette();
    m_hasActivatedDrawingTools = true;
}

void HandwritingPane::placePalette()
{
    const QSize hint = m_palette->sizeHint();
    // Leaves at least 8 pixels on both sides: a hint of 400 on a paper 600 wide starts at 100,
    // while on one 300 wide it shrinks to 284 and starts at 8.
    const int width = std::min(hint.width(), m_paper->width() - 16);
    m_palette->setGeometry((m_paper->width() - width) / 2, m_paper->height() - hint.height() - 8, width, hint.height());
    m_unreadable->setGeometry(m_paper->rect().adjusted(24, 24, -24, -24));
}

void HandwritingPane::updateClear()
{
    // An unreadable drawing keeps the button visible even if the canvas holds no strokes, as
    // clearing is the way to get rid of it.
    m_clear->setVisible(!m_canvas->drawing().isEmpty() || m_unreadableShown);
}

void HandwritingPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePalette();
}

bool HandwritingPane::eventFilter(QObject *watched, QEvent *event)
{
    // A filter sees the event before the paper does, so the placing waits until the paper has
    // handled its resize. The event itself is passed on.
    if (watched == m_paper && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, &HandwritingPane::placePalette);
    return QWidget::eventFilter(watched, event);
}

void HandwritingPane::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange) {
        for (QLabel *child : findChildren<QLabel *>()) {
            // Labels without the property weren't made by paneLabel and keep their own palette.
            if (!child->property("noteColor").isValid())
                continue;
            QPalette palette = child->palette();
            palette.setColor(
                QPalette::WindowText, ui::VarnelTheme::color(ui::NamedColor(child->property("noteColor").toInt())));
            // Setting a label's palette sends the change event to that label, not to this pane, so
            // the loop doesn't set itself off again.
            child->setPalette(palette);
        }
    }
    QWidget::changeEvent(event);
}

} // namespace notes
