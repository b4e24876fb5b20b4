/*
 * Runs one editing session on a study note: it holds the working text and drawing, shows whether
 * they differ from what was opened, and saves, exports or discards them. The panes report each
 * edit by signal, the working copy is updated, and refresh() derives the status and export buttons
 * from it. The initial values stay untouched for comparison. Saving hands the working copy to the
 * request's callback and waits for the answer in saveFinished(). Cancelling, discarding and a
 * successful save all leave through dismiss(), which lets the window close and tells listeners
 * once.
 */
#include "notes/views/StudyNoteEditor.h"

#include "core/DetachedTasks.h"
#include "notes/StudyNotePDF.h"
#include "notes/views/HandwritingPane.h"
#include "notes/views/NoteButton.h"
#include "notes/views/NoteTextPane.h"
#include "notes/views/NoteWorkspace.h"
#include "rendering/views/FormulaTextView.h"
#include "ui/DynamicTypeSize.h"
#include "ui/VarnelTheme.h"
#include "ui/views/AlertDialog.h"
#include "ui/views/ClampedText.h"
#include "ui/views/PushButton.h"
#include "ui/views/RoundedSurface.h"
#include "ui/views/ShareSheet.h"
#include "ui/views/VarnelButtonStyle.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace notes {

namespace {

// Fixed heights of the top and bottom rows. relayout() takes them off the window before it places
// the rest.
constexpr int toolbarHeight = 52;
constexpr int bottomBarHeight = 72;

// Changes only the text colour in the label's palette. The colour is resolved at the time of the
// call, so it has to be set again after a theme change, which changeEvent() does.
void setTextColor(QLabel *label, ui::NamedColor color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ui::VarnelTheme::color(color));
    label->setPalette(palette);
}

// Brings text to composed Unicode form, so an accented letter typed as one character equals the
// same letter stored as a base plus a combining mark. Otherwise such a difference would count as
// an unsaved change.
QString canonical(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

} // namespace

// Takes the request apart into initial values and working copies, builds the widgets, and only
// then connects the panes. Signals sent while the panes are being filled therefore cannot reach
// the working copies.
StudyNoteEditor::StudyNoteEditor(study::StudyNoteEditorRequest request, ui::AppSettings *settings, QWidget *parent)
    : QWidget(parent), m_lernit(std::move(request.lernit)), m_onSave(std::move(request.onSave)),
      m_initialBodyText(request.initialBodyText), m_bodyText(request.initialBodyText)
{
    setObjectName(QStringLiteral("study-note-editor"));
    setWindowTitle(tr("Study note"));
    setAutoFillBackground(true);
    // A missing or empty drawing leaves the default one. Bytes that fail to decode are held apart
    // from the drawing, so that save() can return them unchanged instead of replacing them with an
    // empty drawing.
    if (request.initialDrawing && !request.initialDrawing->isEmpty()) {
        auto decoded = NoteDrawing::decode(*request.initialDrawing);
        if (decoded)
            m_initialDrawing = std::move(decoded).value();
        else
            m_initialUnreadable = request.initialDrawing; // kept exactly, never rewritten
    }
    // The working copies start equal to the initial values, so hasChanges() is false when the note
    // opens.
    m_drawing = m_initialDrawing;
    m_unreadable = m_initialUnreadable;

    m_toolbar = makeToolbar();
    m_header = makeHeader();
    m_textPane = new NoteTextPane(m_bodyText, m_lernit.displayTitle(), this);
    m_inkPane = new HandwritingPane(this);
    // The flag tells the pane that a stored drawing exists but could not be read. The drawing
    // passed with it is then the empty default.
    m_inkPane->setDrawing(m_drawing, m_unreadable.has_value());
    m_workspace = new NoteWorkspace(m_textPane, m_inkPane, settings, this);

    m_bottomBar = new QWidget(this);
    m_bottomBar->setObjectName(QStringLiteral("study-note-bottom-bar"));
    // Without automatic filling, the Window colour that changeEvent() puts in the palette would
    // not be painted behind the bar.
    m_bottomBar->setAutoFillBackground(true);
    auto *bar = new QHBoxLayout(m_bottomBar);
    bar->setContentsMargins(16, 10, 16, 10);
    m_exportButton = new ui::PushButton(tr("Export as PDF"), m_bottomBar);
    m_exportButton->setObjectName(QStringLiteral("study-note-export"));
    m_exportButton->setStyle(ui::VarnelSecondaryButtonStyle::shared());
    m_exportButton->setProperty(ui::VarnelButtonStyle::symbolProperty, QStringLiteral("square.and.arrow.up"));
    m_exportButton->setAccessibleDescription(tr("Creates a PDF you can share, email or save a copy of"));
    bar->addWidget(m_exportButton);
    connect(m_exportButton, &QPushButton::clicked, this, &StudyNoteEditor::exportPDF);

    // Each edit replaces the whole working text. refresh() has to follow, since the status and the
    // export buttons are not updated anywhere else while typing.
    connect(m_textPane, &NoteTextPane::textChanged, this, [this](const QString &text) {
        m_bodyText = text;
        refresh();
    });
    connect(m_inkPane, &HandwritingPane::drawingChanged, this, [this](const NoteDrawing &drawing) {
        m_drawing = drawing;
        refresh();
    });
    // The pane only asks for clearing. The drawing stays as it is until the learner confirms in
    // the dialog.
    connect(m_inkPane, &HandwritingPane::clearRequested, this, &StudyNoteEditor::askToClear);
    resize(1100, 780);
    // Must run after the toolbar, header and bottom bar exist, because it touches the status
    // labels and both export buttons.
    refresh();
}

StudyNoteEditor::~StudyNoteEditor() = default;

// Only the export icon is kept in a member, since refresh() enables and disables it. It also keeps
// export within reach at compact heights, where relayout() hides the bottom bar and its button.
QWidget *StudyNoteEditor::makeToolbar()
{
    auto *toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("study-note-toolbar"));
    auto *row = new QHBoxLayout(toolbar);
    row->setContentsMargins(12, 4, 12, 4);
    auto *cancel = new NoteButton(tr("Cancel"), NoteButton::Role::Plain, toolbar);
    cancel->setObjectName(QStringLiteral("study-note-cancel"));
    cancel->setLabelFont(ui::VarnelTheme::font(17, QFont::Normal));
    row->addWidget(cancel);
    row->addStretch(1);
    auto *title = new QLabel(tr("Study note"), toolbar);
    title->setObjectName(QStringLiteral("study-note-title"));
    title->setFont(ui::VarnelTheme::font(17, QFont::DemiBold));
    // Stores the named colour on the label itself. changeEvent() looks for this property to colour
    // the label again, so a fixed-colour label without it would keep the old theme's colour.
    title->setProperty("noteColor", int(ui::NamedColor::VInk));
    setTextColor(title, ui::NamedColor::VInk);
    row->addWidget(title);
    row->addStretch(1);
    m_exportIcon = new NoteButton(QString(), NoteButton::Role::Plain, toolbar);
    m_exportIcon->setObjectName(QStringLiteral("study-note-export"));
    m_exportIcon->setSymbol(QStringLiteral("square.and.arrow.up"));
    m_exportIcon->setAccessibleName(tr("Export note as PDF"));
    m_exportIcon->setToolTip(tr("Export note as PDF"));
    row->addWidget(m_exportIcon);
    auto *save = new NoteButton(tr("Save"), NoteButton::Role::Plain, toolbar);
    save->setObjectName(QStringLiteral("study-note-save"));
    save->setLabelFont(ui::VarnelTheme::font(17, QFont::DemiBold));
    row->addWidget(save);
    connect(cancel, &QAbstractButton::clicked, this, &StudyNoteEditor::cancel);
    connect(save, &QAbstractButton::clicked, this, &StudyNoteEditor::save);
    connect(m_exportIcon, &QAbstractButton::clicked, this, &StudyNoteEditor::exportPDF);
    return toolbar;
}

ui::RoundedSurface *StudyNoteEditor::makeHeader()
{
    auto *header = new ui::RoundedSurface(ui::NamedColor::VSurface, 14, this);
    header->setObjectName(QStringLiteral("study-note-header"));
    header->setBorder(ui::NamedColor::VControlBorder);
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(7);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *kind = new QLabel(tr("Lernit"), header);
    kind->setFont(ui::VarnelTheme::font(13, QFont::DemiBold));
    kind->setProperty("noteColor", int(ui::NamedColor::VInkSecondary));
    setTextColor(kind, ui::NamedColor::VInkSecondary);
    row->addWidget(kind);
    row->addStretch(1);
    // The dot and the status text carry no noteColor property, because their colour depends on the
    // state and refresh() sets it.
    m_statusDot = new QLabel(header);
    m_statusDot->setFont(ui::VarnelTheme::font(13, QFont::DemiBold));
    row->addWidget(m_statusDot);
    m_status = new QLabel(header);
    m_status->setObjectName(QStringLiteral("study-note-status"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setFont(ui::VarnelTheme::font(13, QFont::DemiBold));
    row->addWidget(m_status);
    column->addLayout(row);
    m_title = new ui::ClampedText(m_lernit.displayTitle(), header);
    m_title->setObjectName(QStringLiteral("study-note-lernit-title"));
    m_title->setFont(ui::VarnelTheme::font(15, QFont::DemiBold));
    // Larger accessibility text fits fewer words on a line, so the title may take three lines
    // there and two otherwise.
    m_title->setMaximumLines(ui::isAccessibilitySize(ui::currentDynamicTypeSize()) ? 3 : 2);
    column->addWidget(m_title);
    return header;
}

// Text is compared in composed form but untrimmed, so one added trailing space already counts. The
// unreadable bytes need their own test: when they are cleared, the drawing is empty before and
// after, and only the missing bytes show the change.
bool StudyNoteEditor::hasChanges() const
{
    return canonical(m_bodyText) != canonical(m_initialBodyText) || m_drawing != m_initialDrawing
        || m_unreadable != m_initialUnreadable;
}

// Looks at the initial values alone, so the answer stays the same for the whole session.
// Unreadable bytes count as saved content, since something is stored even though it cannot be
// shown.
bool StudyNoteEditor::hasSavedContent() const
{
    return !m_initialBodyText.trimmed().isEmpty() || !m_initialDrawing.isEmpty() || m_initialUnreadable.has_value();
}

// Decides whether export is possible. Unreadable bytes do not count here, because the export
// receives only the text and the decoded drawing. A text of nothing but spaces counts as empty.
bool StudyNoteEditor::hasContent() const
{
    return !m_bodyText.trimmed().isEmpty() || !m_drawing.isEmpty();
}

// Changes come first, so a stored note that has been edited reads as unsaved. refresh() tests in
// the same order, and the two must stay aligned for words, mark and colour to agree.
QString StudyNoteEditor::statusText() const
{
    if (hasChanges())
        return tr("Unsaved changes");
    if (hasSavedContent())
        return tr("Saved locally");
    return tr("Not saved yet");
}

void StudyNoteEditor::refresh()
{
    ui::NamedColor color = ui::NamedColor::VInkSecondary;
    QString mark = QStringLiteral("◌");
    if (hasChanges()) {
        color = ui::NamedColor::VWarningText;
        mark = QStringLiteral("●");
    } else if (hasSavedContent()) {
        color = ui::NamedColor::VSuccess;
        mark = QStringLiteral("✓");
    }
    m_status->setText(statusText());
    m_statusDot->setText(mark);
    setTextColor(m_status, color);
    setTextColor(m_statusDot, color);
    const bool exportable = hasContent();
    m_exportButton->setEnabled(exportable);
    m_exportIcon->setEnabled(exportable);
}

void StudyNoteEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// Places everything by hand. A window of 1100 by 780 leaves an area of 1100 by 728 below the
// toolbar and uses the desk. The bottom bar lies at y 708, and the content inside its padding of
// 24 is 1052 wide and runs from y 76 to 683.
void StudyNoteEditor::relayout()
{
    m_toolbar->setGeometry(0, 0, width(), toolbarHeight);
    const QRect area(0, toolbarHeight, width(), std::max(0, height() - toolbarHeight));
    // At accessibility text sizes even a wide window gets the narrow arrangement.
    const bool desk = area.width() >= 680 && !ui::isAccessibilitySize(ui::currentDynamicTypeSize());
    // Both limits apply to the area below the toolbar. The window itself is compact below a height
    // of 552 and very compact below 312.
    const bool compactHeight = area.height() < 500;
    const bool veryCompactHeight = area.height() < 260;
    const int padding = veryCompactHeight ? 4 : (desk ? 24 : 12);
    const int spacing = desk ? 16 : 10;
    m_bottomBar->setVisible(!compactHeight);
    // The export button keeps the content's edges.
    m_bottomBar->layout()->setContentsMargins(padding, 10, padding, 10);
    QRect content = area;
    if (!compactHeight) {
        // QRect::bottom() is the last row inside the rectangle, one less than top plus height,
        // hence the added 1 here and in the workspace height.
        m_bottomBar->setGeometry(area.x(), area.bottom() + 1 - bottomBarHeight, area.width(), bottomBarHeight);
        content.setBottom(area.bottom() - bottomBarHeight);
    }
    content = content.adjusted(padding, padding, -padding, -padding);
    int top = content.top();
    m_header->setVisible(!compactHeight);
    if (!compactHeight) {
        // heightForWidth() gives -1 when the layout has no width-dependent height. The size hint
        // then stands in, so the header does not get a negative height.
        const int headerHeight = m_header->heightForWidth(content.width()) > 0
            ? m_header->heightForWidth(content.width())
            : m_header->sizeHint().height();
        m_header->setGeometry(content.x(), top, content.width(), headerHeight);
        top += headerHeight + spacing;
    }
    m_workspace->setGeometry(content.x(), top, content.width(), std::max(0, content.bottom() + 1 - top));
    // Must follow setGeometry(). The resize may already have laid out the panes with the flags of
    // the previous size, and this call lays them out again with the current ones.
    m_workspace->setArrangement(desk, compactHeight, veryCompactHeight);
}

void StudyNoteEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The learner opens a note to write in it: the text takes the keyboard first.
    if (!std::exchange(m_focusedOnce, true))
        m_textPane->textView()->setFocus(Qt::OtherFocusReason);
}

// Puts the theme's colours back after a palette change. setPalette() on the editor can send
// another such event from inside this handler. It settles because setting the same colours a
// second time changes nothing.
void StudyNoteEditor::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange) {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, ui::VarnelTheme::color(ui::NamedColor::VCanvas));
        setPalette(palette);
        QPalette bar = m_bottomBar->palette();
        bar.setColor(QPalette::Window, ui::VarnelTheme::color(ui::NamedColor::VSurface));
        m_bottomBar->setPalette(bar);
        for (QLabel *label : findChildren<QLabel *>()) {
            if (label->property("noteColor").isValid())
                setTextColor(label, ui::NamedColor(label->property("noteColor").toInt()));
        }
        // Colours the status labels, which the loop above passes over because they lack the
        // property.
        refresh();
    }
    QWidget::changeEvent(event);
}

// Shared by the Cancel button, Escape and the window's close control. Without changes it leaves at
// once. Otherwise open() shows the question without blocking, so this method returns before the
// learner has answered and the result comes through the confirmed signal.
void StudyNoteEditor::cancel()
{
    if (!hasChanges())
        return dismiss();
    auto *box = ui::AlertDialog::confirmation(this, QStringLiteral("study-note-discard-dialog"),
        tr("Discard unsaved changes?"), tr("Your typed note and handwriting have not been saved."),
        tr("Discard Changes"), ui::AlertDialog::Confirm::Destructive, tr("Keep Editing"));
    box->confirmButton()->setObjectName(QStringLiteral("study-note-discard"));
    box->dismissButton()->setObjectName(QStringLiteral("study-note-keep-editing"));
    connect(box, &ui::AlertDialog::confirmed, this, &StudyNoteEditor::discardChanges);
    box->open();
}

void StudyNoteEditor::askToClear()
{
    auto *box
        = ui::AlertDialog::confirmation(this, QStringLiteral("study-note-clear-dialog"), tr("Clear all handwriting?"),
            QString(), tr("Clear Handwriting"), ui::AlertDialog::Confirm::Destructive, tr("Cancel"));
    box->confirmButton()->setObjectName(QStringLiteral("study-note-clear-confirm"));
    box->dismissButton()->setObjectName(QStringLiteral("study-note-clear-cancel"));
    connect(box, &ui::AlertDialog::confirmed, this, &StudyNoteEditor::clearHandwriting);
    box->open();
}

// Resets the working copy only, so the stored drawing remains until the note is saved. This is the
// one step that drops unreadable bytes. Afterwards save() passes no drawing unless something new
// has been drawn.
void StudyNoteEditor::clearHandwriting()
{
    m_drawing = NoteDrawing();
    m_unreadable.reset();
    m_inkPane->setDrawing(m_drawing, false);
    refresh();
}

// There is nothing to roll back, because edits live only in this editor's members until they are
// saved.
void StudyNoteEditor::discardChanges()
{
    dismiss();
}

// Passes the trimmed text and an optional drawing to the callback, where no value means no
// drawing. Without a callback it just leaves.
void StudyNoteEditor::save()
{
    // A second click or shortcut while a save is running is ignored, so two saves of the same note
    // cannot overlap.
    if (m_saving)
        return;
    if (!m_onSave)
        return dismiss();
    std::optional<QByteArray> data;
    // Unreadable bytes come before the drawing and go back exactly as they arrived, so editing
    // only the text does not lose them.
    if (m_unreadable)
        data = m_unreadable;
    else if (!m_drawing.isEmpty())
        data = m_drawing.encode();
    // Set before the task starts. If the task finished straight away, setting it afterwards would
    // leave the flag on and block later saves.
    m_saving = true;
    core::startDetached(this, m_onSave(m_bodyText.trimmed(), std::move(data)),
        [](StudyNoteEditor *editor, std::optional<QString> failure) { editor->saveFinished(failure); });
}

// No value means success and closes the editor. A failure keeps it open with all edits, and the
// flag is cleared first so the learner can try again. An empty failure text is replaced by a
// general sentence.
void StudyNoteEditor::saveFinished(const std::optional<QString> &failure)
{
    m_saving = false;
    if (!failure)
        return dismiss();
    m_errorMessage = failure->isEmpty() ? tr("Please try again.") : *failure;
    auto *box = ui::AlertDialog::alert(
        this, QStringLiteral("study-note-save-error"), tr("Couldn’t save note"), *m_errorMessage, tr("OK"));
    // The message is held only while its alert is open.
    connect(box, &QDialog::finished, this, [this] { m_errorMessage.reset(); });
    box->open();
}

// Exports the working copy, including edits that are not saved yet. It neither saves the note nor
// changes its status.
void StudyNoteEditor::exportPDF()
{
    const auto exported = StudyNotePDF::exportNote(
        m_lernit.displayTitle(), m_bodyText, m_drawing, QDateTime::currentDateTime(), m_exportDirectory);
    if (!exported) {
        const QString message = exported.error().message();
        auto *box = ui::AlertDialog::alert(this, QStringLiteral("study-note-export-error"),
            tr("Couldn’t export the note"), message.isEmpty() ? tr("Please try again.") : message, tr("OK"));
        box->open();
        return;
    }
    m_exportedPDF = exported.value();
    // A saved copy is confirmed and a failed one explained; otherwise the sheet would close in silence.
    const QPointer<StudyNoteEditor> self(this);
    // The sheet keeps this callback and may call it after the editor is gone. The guarded pointer
    // turns null in that case, and the callback then does nothing.
    const auto confirm = [self](const ui::ShareSheet::Outcome &outcome) {
        if (!self || outcome.activity != ui::ShareSheet::Activity::SaveCopy)
            return;
        // The error is tested before completion, so a failed copy is explained rather than taken
        // for a cancelled one.
        if (outcome.error) {
            ui::AlertDialog::alert(
                self, QStringLiteral("study-note-copy-error"), tr("Couldn’t save the copy"), *outcome.error, tr("OK"))
                ->open();
            return;
        }
        const QVariantList saved = outcome.returnedItems.value_or(QVariantList());
        // A copy the learner called off gives no message.
        if (!outcome.completed || saved.isEmpty())
            return;
        // The first returned item is read as the path of the saved copy. For a file notes.pdf in a
        // folder Documents, the message names the file and the folder separately.
        const QFileInfo file(saved.first().toString());
        ui::AlertDialog::alert(self, QStringLiteral("study-note-copy-saved"), tr("Copy saved"),
            tr("The note was saved as “%1” in %2.").arg(file.fileName(), QDir::toNativeSeparators(file.absolutePath())),
            tr("OK"))
            ->open();
    };
    auto *sheet = new ui::ShareSheet(QVariantList {exported.value()}, confirm, this);
    sheet->setObjectName(QStringLiteral("study-note-share-sheet"));
    sheet->setSuggestedFileName(StudyNotePDF::copyName(m_lernit.displayTitle()));
    // The sheet is opened without blocking and outlives this method, so it deletes itself when
    // closed.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this] { m_exportedPDF.reset(); });
    m_shareSheet = sheet;
    sheet->open();
}

// The flag makes repeated calls harmless: listeners hear dismissed once, even if one of them leads
// back here. It must be set before close(), because closeEvent() refuses to close while it is
// unset.
void StudyNoteEditor::dismiss()
{
    if (m_dismissed)
        return;
    m_dismissed = true;
    Q_EMIT dismissed();
    close();
}

// Receives keys that the focused child did not use. Escape takes the same route as the Cancel
// button, so it also asks before edits are lost.
void StudyNoteEditor::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        cancel();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Save)) {
        save();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Until the editor is dismissed, a request to close is refused and handed to cancel(), which asks
// first if there are changes. Accepting it here directly would lose unsaved edits without a
// question.
void StudyNoteEditor::closeEvent(QCloseEvent *event)
{
    if (m_dismissed)
        return QWidget::closeEvent(event);
    event->ignore();
    cancel();
}

} // namespace notes
