// The note editor through its widgets, offscreen: the status chip, Save, Cancel and the dialogs,
// handwriting by mouse, tablet and touch, unreadable stored handwriting, the export, and saving
// into a real learning store.

#include "EditorTestSupport.h"
#include "learning/LearningStore.h"
#include "notes/NoteDrawing.h"
#include "notes/views/HandwritingPane.h"
#include "notes/views/InkCanvas.h"
#include "notes/views/InkToolPalette.h"
#include "notes/views/NoteTextPane.h"
#include "rendering/views/FormulaTextView.h"
#include "support/Await.h"
#include "support/Contrast.h"
#include "support/ResultAssert.h"
#include "ui/views/ShareSheet.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QPushButton>
#include <QTabletEvent>
#include <QTemporaryDir>
#include <QTest>

using namespace notes;
using namespace notestest;

namespace {

// Draws one stroke: press at the first point, move through the others, release at the last. The
// list must not be empty. The moves are built by hand so that they carry the held left button, as
// a real drag does.
void drawWithMouse(QWidget *canvas, const QList<QPoint> &points)
{
    QTest::mousePress(canvas, Qt::LeftButton, {}, points.front());
    for (const QPoint &point : points.mid(1)) {
        QMouseEvent move(QEvent::MouseMove, point, canvas->mapToGlobal(point), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(canvas, &move);
    }
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, points.back());
}

void sendTablet(QWidget *canvas, QEvent::Type type, QPointF point, qreal pressure,
    QPointingDevice::PointerType pointer = QPointingDevice::PointerType::Pen)
{
    // Both devices are static, so the press, move and release of one stroke come from the same
    // device, as they would from real hardware. The ids differ to keep pen and eraser apart.
    static QPointingDevice pen(QStringLiteral("test pen"), 4201, QInputDevice::DeviceType::Stylus,
        QPointingDevice::PointerType::Pen, QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1,
        3);
    static QPointingDevice eraser(QStringLiteral("test pen eraser"), 4202, QInputDevice::DeviceType::Stylus,
        QPointingDevice::PointerType::Eraser, QInputDevice::Capability::Position | QInputDevice::Capability::Pressure,
        1, 3);
    const QPointingDevice *device = pointer == QPointingDevice::PointerType::Eraser ? &eraser : &pen;
    // On release no button is held any more, although the left button is still the one that caused
    // the event.
    const Qt::MouseButtons buttons = type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton;
    QTabletEvent event(type, device, point, canvas->mapToGlobal(point), pressure, 0, 0, 0, 0, 0, Qt::NoModifier,
        Qt::LeftButton, buttons);
    QApplication::sendEvent(canvas, &event);
}

QString labelText(QWidget *editor, const QString &name)
{
    auto *label = editor->findChild<QLabel *>(name);
    // A missing label reads as empty text, so the comparison in the test fails without a null
    // dereference.
    return label ? label->text() : QString();
}

// Turns the store's result into the editor's save protocol: a message on failure, nullopt on
// success. The store is held by plain pointer and has to outlive the task; text and drawing are
// copies owned by the coroutine.
QCoro::Task<std::optional<QString>> saveIntoStore(
    learning::LearningStore *store, QString text, std::optional<QByteArray> drawing)
{
    // The fixed id 9 has to match the Lernit in the request and the record read back by the store
    // test.
    const learning::LearningStore::MutationResult saved = co_await store->saveNote(9, text, drawing);
    if (!saved)
        co_return saved.error().message();
    co_return std::nullopt;
}

QList<QWidget *> exportButtons(QWidget *editor)
{
    // Two buttons share this object name, so a lookup of a single child would miss one.
    return editor->findChildren<QWidget *>(QStringLiteral("study-note-export"));
}

} // namespace

TEST_F(EditorTest, ANoteWithoutRecordStartsEmptyAndSavesNothing)
{
    StudyNoteEditor *editor = open(QString());
    EXPECT_EQ(labelText(editor, QStringLiteral("study-note-status")), QStringLiteral("Not saved yet"));
    const QList<QWidget *> exports = exportButtons(editor);
    ASSERT_EQ(exports.size(), 2);
    for (QWidget *button : exports)
        EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(child(QStringLiteral("study-note-placeholder"))->isVisible());
    child<QAbstractButton>(QStringLiteral("study-note-save"))->click();
    QApplication::processEvents();
    // Save still calls the callback once for an untouched empty note, with empty text and no
    // drawing; the callback decides what that means for storage.
    ASSERT_EQ(m_saves->calls.size(), 1);
    EXPECT_EQ(m_saves->calls[0].text, QString());
    EXPECT_FALSE(m_saves->calls[0].drawing.has_value());
    EXPECT_EQ(m_dismissals, 1);
    // The fixture still owns the editor after it is dismissed, so the pointer can be used here.
    EXPECT_FALSE(editor->isVisible());
}

TEST_F(EditorTest, TheChipFollowsChangesUnderCanonicalEquivalence)
{
    StudyNoteEditor *editor = open(QStringLiteral("caf\u00e9"));
    auto *text = m_editor->findChild<NoteTextPane *>();
    EXPECT_EQ(labelText(editor, QStringLiteral("study-note-status")), QStringLiteral("Saved locally"));
    // The same word with the accent as a separate combining character. It differs from the opening
    // text code unit by code unit, yet must not count as an edit.
    text->setText(QStringLiteral("cafe\u0301"));
    EXPECT_FALSE(editor->hasChanges());
    EXPECT_EQ(labelText(editor, QStringLiteral("study-note-status")), QStringLiteral("Saved locally"));
    // A trailing space does count as a change, even though saving trims the text.
    text->setText(QStringLiteral("caf\u00e9 "));
    EXPECT_EQ(labelText(editor, QStringLiteral("study-note-status")), QStringLiteral("Unsaved changes"));
    // Two kinds of empty meet here: the placeholder goes as soon as there is any character, while
    // export looks for something other than white space.
    text->setText(QStringLiteral("  \n "));
    EXPECT_FALSE(child(QStringLiteral("study-note-placeholder"))->isVisible()) << "a space removes the placeholder";
    for (QWidget *button : exportButtons(editor))
        EXPECT_FALSE(button->isEnabled()) << "blank text has nothing to export";
    text->setText(QStringLiteral("caf\u00e9"));
    EXPECT_EQ(labelText(editor, QStringLiteral("study-note-status")), QStringLiteral("Saved locally"));

    // Typing reaches the editor's state the same way.
    auto *view = child<rendering::FormulaTextView>(QStringLiteral("study-note-text"));
    view->setFocus();
    QTest::keyClicks(view, QStringLiteral("!"));
    // The character arrives at the end, so the caret stands behind the text after setText().
    EXPECT_EQ(editor->bodyText(), QStringLiteral("caf\u00e9!"));
    EXPECT_EQ(labelText(editor, QStringLiteral("study-note-status")), QStringLiteral("Unsaved changes"));
}

TEST_F(EditorTest, AFailedSaveKeepsTheEditorOpenWithItsText)
{
    StudyNoteEditor *editor = open(QStringLiteral("Idea"));
    m_editor->findChild<NoteTextPane *>()->setText(QStringLiteral("  Idea two \n"));
    m_saves->failure = QStringLiteral("The disk is full.");
    // The save resolves with the failure set above; dialog() then runs the event loop so that the
    // alert can appear.
    editor->save();
    ui::AlertDialog *box = dialog(QStringLiteral("study-note-save-error"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title(), QStringLiteral("Couldn’t save note"));
    EXPECT_EQ(box->message(), QStringLiteral("The disk is full."));
    ASSERT_EQ(m_saves->calls.size(), 1);
    // The callback gets the trimmed text, while the editor's own text, checked further down, keeps
    // its spaces and line break.
    EXPECT_EQ(m_saves->calls[0].text, QStringLiteral("Idea two"));
    press(box, QStringLiteral("study-note-save-error-ok"));
    EXPECT_TRUE(editor->isVisible());
    // Confirming the alert also clears the stored error, so the next failure can raise a new one.
    EXPECT_FALSE(editor->errorMessage().has_value());
    EXPECT_EQ(editor->bodyText(), QStringLiteral("  Idea two \n"));

    // An engaged optional holding an empty string: the editor has to treat it as a failure and put
    // its own general message in place of the missing one.
    m_saves->failure = QString(); // a failure without a description
    editor->save();
    box = dialog(QStringLiteral("study-note-save-error"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->message(), QStringLiteral("Please try again."));
    press(box, QStringLiteral("study-note-save-error-ok"));

    m_saves->failure.reset();
    child<QAbstractButton>(QStringLiteral("study-note-save"))->click();
    QApplication::processEvents();
    // A count of exactly one also shows that the two failed saves did not dismiss the editor.
    EXPECT_EQ(m_dismissals, 1);
}

TEST_F(EditorTest, CancelEscapeAndClosingAskBeforeDiscarding)
{
    StudyNoteEditor *editor = open(QStringLiteral("Idea"));
    child<QAbstractButton>(QStringLiteral("study-note-cancel"))->click();
    EXPECT_EQ(m_dismissals, 1) << "no changes: Cancel closes at once";

    // Opens a second editor in place of the first. The dismissal count goes on from 1, which is
    // why the end of the test expects 2.
    editor = open(QStringLiteral("Idea"));
    m_editor->findChild<NoteTextPane *>()->setText(QStringLiteral("Idea!"));
    // Escape takes the same path as Cancel: with changes it asks and does not close.
    QTest::keyClick(editor, Qt::Key_Escape);
    ui::AlertDialog *box = dialog(QStringLiteral("study-note-discard-dialog"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title(), QStringLiteral("Discard unsaved changes?"));
    EXPECT_EQ(box->message(), QStringLiteral("Your typed note and handwriting have not been saved."));
    press(box, QStringLiteral("study-note-keep-editing"));
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->bodyText(), QStringLiteral("Idea!"));

    // close() returns false because the window refuses the close event while the question is open;
    // only the answer in the dialog decides.
    EXPECT_FALSE(editor->close()) << "closing the window asks first";
    box = dialog(QStringLiteral("study-note-discard-dialog"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->findChild<QAbstractButton *>(QStringLiteral("study-note-discard"))->text(),
        QStringLiteral("Discard Changes"));
    press(box, QStringLiteral("study-note-discard"));
    EXPECT_EQ(m_dismissals, 2) << "both editors closed once each";
    EXPECT_FALSE(editor->isVisible());
    // Discarding must not reach the save callback.
    EXPECT_TRUE(m_saves->calls.isEmpty());
}

TEST_F(EditorTest, MouseTabletAndTouchDrawAndSaveTheEncodedInk)
{
    StudyNoteEditor *editor = open(QString());
    auto *canvas = child<InkCanvas>(QStringLiteral("study-note-canvas"));
    auto *clear = child(QStringLiteral("study-note-clear-ink"));
    // With no ink there is nothing to clear, so the button stays hidden until the first stroke.
    EXPECT_FALSE(clear->isVisible());
    drawWithMouse(canvas, {{30, 30}, {60, 40}, {90, 35}});
    EXPECT_EQ(editor->drawing().strokeCount(), 1);
    EXPECT_TRUE(clear->isVisible());
    EXPECT_EQ(labelText(editor, QStringLiteral("study-note-status")), QStringLiteral("Unsaved changes"));
    EXPECT_TRUE(child(QStringLiteral("study-note-tool-palette"))->isVisible()) << "the first touch shows the tools";

    // Press, move and release with changing pressure. The release repeats the position of the move
    // with pressure 0.
    sendTablet(canvas, QEvent::TabletPress, {40, 120}, 0.25);
    sendTablet(canvas, QEvent::TabletMove, {80, 130}, 0.9);
    sendTablet(canvas, QEvent::TabletRelease, {80, 130}, 0);
    ASSERT_EQ(editor->drawing().strokeCount(), 2);
    const InkStroke &tablet = editor->drawing().strokes()[1];
    // Two points, not three: the release adds none, otherwise the stroke would end in a point
    // without pressure.
    ASSERT_EQ(tablet.points.size(), 2);
    EXPECT_FLOAT_EQ(tablet.points[0].pressure, 0.25f);
    EXPECT_FLOAT_EQ(tablet.points[1].pressure, 0.9f);
    // The defaults of the pen, opaque black and 2.2 wide, since no tool was chosen in the palette.
    EXPECT_EQ(tablet.color, 0xff000000u);
    EXPECT_FLOAT_EQ(tablet.width, 2.2f);

    // The device is owned here and has to outlive the three touch events below.
    const std::unique_ptr<QPointingDevice> touchScreen(QTest::createTouchDevice());
    // Each temporary sequence sends its event when it is destroyed at the end of the statement, so
    // press, move and release arrive one after another.
    QTest::touchEvent(canvas, touchScreen.get()).press(0, QPoint(150, 60));
    QTest::touchEvent(canvas, touchScreen.get()).move(0, QPoint(190, 80));
    QTest::touchEvent(canvas, touchScreen.get()).release(0, QPoint(190, 80));
    QApplication::processEvents();
    EXPECT_EQ(editor->drawing().strokeCount(), 3);

    // The pen's eraser end removes the stroke it passes over.
    sendTablet(canvas, QEvent::TabletPress, {60, 125}, 1, QPointingDevice::PointerType::Eraser);
    // (60, 125) is the midpoint of the tablet stroke from (40, 120) to (80, 130), so a press and
    // release without a move is enough to erase it.
    sendTablet(canvas, QEvent::TabletRelease, {60, 125}, 0, QPointingDevice::PointerType::Eraser);
    EXPECT_EQ(editor->drawing().strokeCount(), 2);

    editor->save();
    ASSERT_EQ(m_saves->calls.size(), 1);
    ASSERT_TRUE(m_saves->calls[0].drawing.has_value());
    // Compares drawings and not bytes: what was saved has to decode to what the editor still
    // holds, after drawing and erasing.
    EXPECT_EQ(NoteDrawing::decode(*m_saves->calls[0].drawing).value(), editor->drawing());
}

TEST_F(EditorTest, ToolsFocusTheCanvasAndThePaletteChangesTheInk)
{
    StudyNoteEditor *editor = open(QString());
    auto *canvas = child<InkCanvas>(QStringLiteral("study-note-canvas"));
    auto *palette = child(QStringLiteral("study-note-tool-palette"));
    EXPECT_FALSE(palette->isVisible());
    child<QAbstractButton>(QStringLiteral("study-note-show-tools"))->click();
    QApplication::processEvents();
    EXPECT_TRUE(palette->isVisible());
    // QApplication::focusWidget() reports only the focus of the active window, so the editor has
    // to be active before the check.
    editor->activateWindow();
    EXPECT_EQ(QApplication::focusWidget(), canvas);

    // The choice applies to strokes drawn afterwards; colour and width are stored in the stroke
    // itself.
    child<QAbstractButton>(QStringLiteral("study-note-color-blue"))->click();
    child<QAbstractButton>(QStringLiteral("study-note-width-bold"))->click();
    drawWithMouse(canvas, {{20, 20}, {60, 60}});
    ASSERT_EQ(editor->drawing().strokeCount(), 1);
    EXPECT_EQ(editor->drawing().strokes()[0].color, 0xff1f5fbfu);
    EXPECT_FLOAT_EQ(editor->drawing().strokes()[0].width, 4.0f);

    child<QAbstractButton>(QStringLiteral("study-note-tool-eraser"))->click();
    // The stroke runs from (20, 20) to (60, 60), so (40, 40) lies on it. One touch removes the
    // whole stroke, not just a piece.
    drawWithMouse(canvas, {{40, 40}, {41, 41}});
    EXPECT_TRUE(editor->drawing().isEmpty());
    EXPECT_FALSE(editor->hasChanges()) << "all strokes erased is the empty drawing again";
    editor->save();
    ASSERT_EQ(m_saves->calls.size(), 1);
    // The editor was opened without handwriting, so erasing everything has to bring it back to
    // nullopt, not to the encoding of an empty drawing.
    EXPECT_FALSE(m_saves->calls[0].drawing.has_value()) << "no bytes for a drawing without strokes";
}

TEST_F(EditorTest, ClearingAsksAndEmptiesTheCanvas)
{
    // Two rows make two strokes, the count expected after the cancelled question.
    const QByteArray stored = zigZag(QRectF(10, 10, 100, 60), 2, 5).encode();
    StudyNoteEditor *editor = open(QString(), stored);
    // Stored handwriting alone makes this a saved note, even with empty text.
    EXPECT_EQ(labelText(editor, QStringLiteral("study-note-status")), QStringLiteral("Saved locally"));
    child<QAbstractButton>(QStringLiteral("study-note-clear-ink"))->click();
    ui::AlertDialog *box = dialog(QStringLiteral("study-note-clear-dialog"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title(), QStringLiteral("Clear all handwriting?"));
    press(box, QStringLiteral("study-note-clear-cancel"));
    EXPECT_EQ(editor->drawing().strokeCount(), 2);
    child<QAbstractButton>(QStringLiteral("study-note-clear-ink"))->click();
    // dialog() may return null here; press() reports that by itself.
    press(dialog(QStringLiteral("study-note-clear-dialog")), QStringLiteral("study-note-clear-confirm"));
    EXPECT_TRUE(editor->drawing().isEmpty());
    // The editor and the canvas are checked separately, because clearing has to reach both.
    EXPECT_TRUE(child<InkCanvas>(QStringLiteral("study-note-canvas"))->drawing().isEmpty());
    // An empty canvas differs from the stored drawing, so clearing is a change that still has to
    // be saved.
    EXPECT_EQ(labelText(editor, QStringLiteral("study-note-status")), QStringLiteral("Unsaved changes"));
}

TEST_F(EditorTest, UnreadableHandwritingIsKeptAndHandedBackUnlessCleared)
{
    // The length covers the whole literal, 8 + 3 + 31 bytes, and has to follow any change to the
    // text.
    const QByteArray foreign("bplist00\x01\x02\x03 handwriting of another version", 42);
    StudyNoteEditor *editor = open(QString(), foreign);
    EXPECT_TRUE(editor->keepsUnreadableHandwriting());
    EXPECT_EQ(labelText(editor, QStringLiteral("study-note-status")), QStringLiteral("Saved locally"));
    EXPECT_TRUE(child(QStringLiteral("study-note-ink-unreadable"))->isVisible());
    // The drawing counts as empty, but the clear button still has to show: it is the only way this
    // test gets rid of the unreadable bytes.
    EXPECT_TRUE(child(QStringLiteral("study-note-clear-ink"))->isVisible());
    auto *canvas = child<InkCanvas>(QStringLiteral("study-note-canvas"));
    drawWithMouse(canvas, {{30, 30}, {60, 60}});
    EXPECT_TRUE(editor->drawing().isEmpty()) << "the unreadable drawing takes no ink";
    editor->save();
    ASSERT_EQ(m_saves->calls.size(), 1);
    // Opening and saving must not lose handwriting that this reader cannot decode, so the original
    // bytes pass through untouched.
    EXPECT_EQ(m_saves->calls[0].drawing, foreign) << "the same bytes go back";

    editor = open(QStringLiteral("t"), foreign);
    child<QAbstractButton>(QStringLiteral("study-note-clear-ink"))->click();
    press(dialog(QStringLiteral("study-note-clear-dialog")), QStringLiteral("study-note-clear-confirm"));
    EXPECT_FALSE(child(QStringLiteral("study-note-ink-unreadable"))->isVisible());
    // Dropping the unreadable bytes counts as a change, though the drawing was empty before and
    // after.
    EXPECT_TRUE(editor->hasChanges());
    editor->save();
    // The recorder still holds the save of the first editor, so this one is at index 1.
    ASSERT_EQ(m_saves->calls.size(), 2);
    EXPECT_FALSE(m_saves->calls[1].drawing.has_value());
}

TEST_F(EditorTest, ExportOffersTheFileAndReportsAnEmptyNote)
{
    StudyNoteEditor *editor = open(QStringLiteral("Eigenvalues $\\lambda$"));
    for (QWidget *button : exportButtons(editor))
        EXPECT_TRUE(button->isEnabled());
    editor->exportPDF();
    ASSERT_TRUE(editor->exportedPDF().has_value());
    // The file has to exist while the sheet is open, since the sheet hands out its address.
    EXPECT_TRUE(QFile::exists(*editor->exportedPDF()));
    // The name starts with the Lernit's title; the part after "note-" varies, so only the
    // beginning is compared.
    EXPECT_TRUE(editor->exportedPDF()->contains(QStringLiteral("Linear Algebra — note-")));
    auto *sheet = editor->findChild<ui::ShareSheet *>(QStringLiteral("study-note-share-sheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->urls().size(), 1);
    sheet->reject();
    QApplication::processEvents();
    // Closing the sheet ends the export, and the editor forgets the path.
    EXPECT_FALSE(editor->exportedPDF().has_value());
    EXPECT_TRUE(editor->isVisible()) << "exporting does not close the editor";

    m_editor->findChild<NoteTextPane *>()->setText(QStringLiteral(" "));
    // Called directly, past the disabled button, so exportPDF() has to check for blank text
    // itself.
    editor->exportPDF();
    ui::AlertDialog *box = dialog(QStringLiteral("study-note-export-error"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title(), QStringLiteral("Couldn’t export the note"));
    EXPECT_EQ(box->message(), QStringLiteral("This note is empty, so there is nothing to export."));
    press(box, QStringLiteral("study-note-export-error-ok"));
}

TEST_F(EditorTest, SavingACopyOffersTheTitleAndConfirmsWhereItWent)
{
    StudyNoteEditor *editor = open(QStringLiteral("Eigenvalues $\\lambda$"));
    QTemporaryDir target;
    // Each case runs a full export on the same editor, so one case also has to leave it ready for
    // the next.
    struct Case
    {
        const char *what;
        QString chosen; // where the learner saves; empty: cancels
        const char *alert; // the alert that follows; none when nothing was saved
    };
    const std::vector<Case> cases {
        {"saved", target.filePath(QStringLiteral("Linear Algebra.pdf")), "study-note-copy-saved"},
        {"unwritable", target.filePath(QStringLiteral("missing/folder/x.pdf")), "study-note-copy-error"},
        {"cancelled", QString(), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        editor->exportPDF();
        // The sheet deletes itself once it closes.
        QPointer<ui::ShareSheet> sheet = editor->findChild<ui::ShareSheet *>(QStringLiteral("study-note-share-sheet"));
        ASSERT_NE(sheet, nullptr);
        QString offered;
        // Stands in for the file dialog, which would block the test. The lambda holds references
        // to offered and c; the wait below makes sure the sheet is gone before they leave scope.
        sheet->setSaveLocationChooser([&](const QString &name) {
            offered = name;
            return c.chosen;
        });
        sheet->perform(ui::ShareSheet::Activity::SaveCopy);
        // The QPointer turns null once the sheet is deleted; the wait runs the event loop until
        // then or fails after its timeout.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet; }));
        // The Lernit's title, not the export's UUID name.
        EXPECT_EQ(offered, QStringLiteral("Linear Algebra.pdf"));
        QApplication::processEvents();
        if (!c.alert) {
            // A cancelled choice is neither a success nor an error, so neither alert may appear.
            EXPECT_EQ(dialog(QStringLiteral("study-note-copy-saved")), nullptr);
            EXPECT_EQ(dialog(QStringLiteral("study-note-copy-error")), nullptr);
            continue;
        }
        ui::AlertDialog *box = dialog(QString::fromLatin1(c.alert));
        ASSERT_NE(box, nullptr);
        if (QString::fromLatin1(c.alert) == QStringLiteral("study-note-copy-saved")) {
            EXPECT_EQ(box->title(), QStringLiteral("Copy saved"));
            // The message names the file and its folder separately, without the full path.
            EXPECT_EQ(box->message(),
                QStringLiteral("The note was saved as \u201cLinear Algebra.pdf\u201d in %1.").arg(target.path()));
            QFile copy(c.chosen);
            ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
            // A PDF file begins with this marker, so the copy has real content and is not just an
            // empty file.
            EXPECT_TRUE(copy.readAll().startsWith("%PDF"));
        } else {
            EXPECT_EQ(box->title(), QStringLiteral("Couldn\u2019t save the copy"));
            // The folders "missing/folder" do not exist, so writing fails. The message gives only
            // the file name.
            EXPECT_EQ(box->message(), QStringLiteral("The copy could not be saved to x.pdf."));
        }
        // The button's object name is the alert's name plus "-ok". The alert has to be closed
        // here, or a later case would find it still visible.
        press(box, QString::fromLatin1(c.alert) + QStringLiteral("-ok"));
        QApplication::processEvents();
    }
}

TEST_F(EditorTest, SavingThroughTheLearningStoreKeepsTheDrawingBytesExactly)
{
    auto store = std::make_unique<learning::LearningStore>(m_folder.path());
    ::test::await(store->whenLoaded());
    study::StudyNoteEditorRequest request;
    request.lernit = lernit(9, QStringLiteral("Nine"));
    // The callback keeps a plain pointer, so the store may only be destroyed once the save has
    // finished, which the wait further down ensures.
    learning::LearningStore *target = store.get();
    request.onSave = [target](QString text, std::optional<QByteArray> drawing) {
        return saveIntoStore(target, std::move(text), std::move(drawing));
    };
    // Built without open(), because the request needs a callback that writes to the store and not
    // to the recorder.
    auto editor = std::make_unique<StudyNoteEditor>(std::move(request), &m_settings);
    editor->show();
    QApplication::processEvents();
    editor->findChild<NoteTextPane *>()->setText(QStringLiteral(" A "));
    drawWithMouse(editor->findChild<InkCanvas *>(QStringLiteral("study-note-canvas")), {{10, 10}, {50, 30}});
    // Taken before saving, as the reference for what the reopened store has to return.
    const QByteArray bytes = editor->drawing().encode();
    bool dismissed = false;
    // Connected before save(), so the signal cannot be missed however quickly the save finishes.
    QObject::connect(editor.get(), &StudyNoteEditor::dismissed, [&] { dismissed = true; });
    editor->save();
    // Saving may take several turns of the event loop, so this waits in steps of 10 ms, about two
    // seconds at most.
    for (int i = 0; i < 200 && !dismissed; ++i)
        QTest::qWait(10);
    ASSERT_TRUE(dismissed);
    // The first store is closed before a second opens the same folder, so the values below come
    // from disk and not from memory.
    store.reset();
    learning::LearningStore reopened(m_folder.path());
    ::test::await(reopened.whenLoaded());
    ASSERT_TRUE(reopened.record(9).has_value());
    // " A " was trimmed on the way, while the drawing bytes have to match exactly.
    EXPECT_EQ(reopened.record(9)->typedNote, QStringLiteral("A"));
    EXPECT_EQ(reopened.record(9)->pencilDrawingData, bytes);
}

TEST_F(EditorTest, ThePaperIsSquaredEveryTwentyFourPointsInBothSchemes)
{
    using Positions = QList<qreal>;
    // Multiples of 24 up to and including the extent: 100 ends at 96, 48 includes 48 itself, and
    // 23.9 has no room for a line.
    EXPECT_EQ(InkCanvas::gridPositions(100), (Positions {24, 48, 72, 96}));
    EXPECT_EQ(InkCanvas::gridPositions(48), (Positions {24, 48}));
    EXPECT_TRUE(InkCanvas::gridPositions(23.9).isEmpty());
    for (ui::ColorScheme scheme : {ui::ColorScheme::Light, ui::ColorScheme::Dark}) {
        // Set before the editor is created, so that it is built and painted in this scheme.
        applyScheme(scheme);
        open(QString());
        auto *canvas = child<InkCanvas>(QStringLiteral("study-note-canvas"));
        const QImage image = canvas->grab().toImage();
        const QColor paper = InkCanvas::paperColor(scheme);
        // A height of 12 is midway between the top edge and the first horizontal line, so this
        // pixel shows bare paper. The tolerance of 2 per channel allows for rounding.
        const QColor at = image.pixelColor(image.width() / 2 + 12, 12);
        EXPECT_NEAR(at.red(), paper.red(), 2);
        EXPECT_NEAR(at.green(), paper.green(), 2);
        EXPECT_NEAR(at.blue(), paper.blue(), 2);
        // 24 * 3 / 2 is 36, so this pixel is at (24, 48). Image pixels match widget points only at
        // a pixel ratio of 1.
        const QColor line = image.pixelColor(24, 12 + 24 * 3 / 2);
        EXPECT_NE(line, at) << "a grid line at x = 24";
    }
}

namespace {


} // namespace

TEST_F(EditorTest, EveryInkStaysReadableOnThePaperOfBothSchemes)
{
    // Black is the pen's default and 0xff1f5fbf is what the blue button of the palette sets.
    const QList<QRgb> inks {0xff000000, 0xff1f5fbf, 0xffc0392b, 0xff1a7a40};
    for (ui::ColorScheme scheme : {ui::ColorScheme::Light, ui::ColorScheme::Dark}) {
        SCOPED_TRACE(scheme == ui::ColorScheme::Dark ? "dark" : "light");
        const QColor paper = InkCanvas::paperColor(scheme);
        for (QRgb ink : inks) {
            SCOPED_TRACE(QColor::fromRgba(ink).name().toStdString());
            // displayColor() changes only what is shown, so dark ink can appear lighter on dark
            // paper. The limit of 4.5 to 1 is the usual WCAG minimum for normal text.
            EXPECT_GE(test::contrastRatio(InkCanvas::displayColor(ink, scheme), paper), 4.5);
        }
        // The squares stay quiet: the grid sits close to the paper.
        EXPECT_LT(test::contrastRatio(InkCanvas::gridColor(scheme), paper), 1.6);

        // On screen: a black zig-zag shows in a readable colour and is saved black, whatever the scheme.
        applyScheme(scheme);
        // Eleven points from x = 20 to x = 220, alternating between y = 80 and y = 40. The lambda
        // is called on the spot to build the stroke inside the initialiser.
        const QByteArray ink = notes::NoteDrawing({[] {
            notes::InkStroke stroke;
            stroke.width = 6;
            for (int i = 0; i <= 10; ++i)
                stroke.points.append({float(20 + 20 * i), float(i % 2 ? 40 : 80), 1.0f});
            return stroke;
        }()})
                                   .encode();
        open(QString(), ink);
        auto *canvas = child<InkCanvas>(QStringLiteral("study-note-canvas"));
        const QImage image = canvas->grab().toImage();
        double best = 1;
        // At x = 30 the line is halfway between (20, 80) and (40, 40), near y = 60. Scanning from
        // 36 to 84 covers the stroke with its width, and the best pixel counts, because smoothed
        // edges are paler.
        for (int y = 36; y <= 84; ++y)
            best = std::max(best, test::contrastRatio(image.pixelColor(30, y), paper));
        EXPECT_GE(best, 4.5) << "the stroke at x = 30";
        // The canvas keeps the saved colour; only the painting was adapted to the scheme.
        EXPECT_EQ(canvas->drawing().strokes().front().color, QRgb(0xff000000));
    }
}

TEST_F(EditorTest, TextsSpeakOfThisDesktopNotOfAnotherVendorsDevices)
{
    StudyNoteEditor *editor = open(QStringLiteral("x"));
    QStringList texts;
    // The search goes through all levels and includes hidden widgets, so texts that appear only
    // later, such as those of the tool palette, are covered too.
    for (QWidget *widget : editor->findChildren<QWidget *>()) {
        texts << widget->accessibleName() << widget->accessibleDescription() << widget->toolTip();
        if (auto *label = qobject_cast<QLabel *>(widget))
            texts << label->text();
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            texts << button->text();
    }
    // Joined with line breaks, so that the end of one text and the start of the next cannot form a
    // listed word together.
    const QString all = texts.join(u'\n');
    // The search is case-sensitive: "Files" as a name is refused, while the ordinary word "files"
    // would pass.
    for (const char *word : {"AirDrop", "Files", "Apple Pencil", "PencilKit", "iPad"})
        EXPECT_FALSE(all.contains(QLatin1String(word))) << word;
    EXPECT_EQ(child(QStringLiteral("study-note-canvas"))->accessibleName(), QStringLiteral("Handwritten note canvas"));
    EXPECT_EQ(child(QStringLiteral("study-note-show-tools"))->accessibleDescription(),
        QStringLiteral("Focuses the canvas and shows the drawing tools"));
    EXPECT_EQ(QApplication::focusWidget(), child(QStringLiteral("study-note-text")))
        << "the text takes the keyboard first";
}
