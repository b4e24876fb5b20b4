// The editor's arrangement: desk or one pane by width and text size, the heights that drop the
// header, bottom bar, formula section and mode picker, the split setting and its handle, the
// formula tools, and screenshots in light and dark, wide and narrow.

#include "EditorTestSupport.h"
#include "notes/NoteSplit.h"
#include "notes/views/NoteTextPane.h"
#include "notes/views/NoteWorkspace.h"
#include "notes/views/SplitHandle.h"
#include "rendering/NotePreview.h"
#include "rendering/views/AttributedTextView.h"
#include "rendering/views/FormulaTextView.h"
#include "ui/DynamicTypeSize.h"
#include "ui/views/ShareSheet.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace notes;
using namespace notestest;

namespace {

// Reads the raw setting, which is an invalid QVariant when nothing is stored. That lets a test
// tell a default from a stored value, and the stored share from the one the layout uses.
QVariant storedSplit(const ui::AppSettings &settings)
{
    return settings.value(split::splitFractionKey);
}

} // namespace

// The width limit is inclusive: 679 gives one pane with the mode picker, 680 gives the desk with
// its own layout control. An accessibility text size rules the desk out even at 1200.
TEST_F(EditorTest, TheDeskNeedsSixHundredEightyPointsAndAStandardTextSize)
{
    StudyNoteEditor *editor = open(QString(), std::nullopt, QSize(679, 780));
    EXPECT_FALSE(editor->workspace()->usesDesk());
    EXPECT_TRUE(child(QStringLiteral("study-note-mode-picker"))->isVisible());
    EXPECT_FALSE(child(QStringLiteral("study-note-desk-layout"))->isVisible());
    editor->resize(680, 780);
    // Lets the pending resize and layout events run, so that the visibility read next belongs to
    // the new size.
    QApplication::processEvents();
    EXPECT_TRUE(editor->workspace()->usesDesk());
    EXPECT_TRUE(child(QStringLiteral("study-note-desk-layout"))->isVisible());
    EXPECT_FALSE(child(QStringLiteral("study-note-mode-picker"))->isVisible());

    ui::setCurrentDynamicTypeSize(ui::DynamicTypeSize::Accessibility2);
    editor->resize(1200, 780);
    QApplication::processEvents();
    EXPECT_FALSE(editor->workspace()->usesDesk());
    // The text size is shared by the whole process and outlives the editor, so it is put back for
    // the tests that follow.
    ui::setCurrentDynamicTypeSize(ui::DynamicTypeSize::Large);
}

TEST_F(EditorTest, LowHeightsDropTheHeaderBarAndThenThePickerAndFormulaSection)
{
    // The toolbar takes 52 of the window's height; the rest is the workspace's.
    StudyNoteEditor *editor = open(QStringLiteral("$x$"), std::nullopt, QSize(600, 52 + 499));
    // At 499 the workspace is just low enough to lose the header, the bottom bar, the text heading
    // and the preview. The note holds a formula, so it is the height that hides the preview. The
    // picker and the formula button stay until the height falls much further.
    EXPECT_FALSE(child(QStringLiteral("study-note-header"))->isVisible());
    EXPECT_FALSE(child(QStringLiteral("study-note-bottom-bar"))->isVisible());
    EXPECT_FALSE(child(QStringLiteral("study-note-text-heading"))->isVisible());
    EXPECT_FALSE(child(QStringLiteral("study-note-formula-preview"))->isVisible());
    EXPECT_FALSE(child(QStringLiteral("study-note-formula-hint"))->isVisible());
    EXPECT_TRUE(child(QStringLiteral("study-note-formula-toggle"))->isVisible());
    EXPECT_TRUE(child(QStringLiteral("study-note-mode-picker"))->isVisible());

    // The menu form of the formula tools inserts the delimiters at the caret.
    auto *text = child<rendering::FormulaTextView>(QStringLiteral("study-note-text"));
    auto *pane = editor->findChild<NoteTextPane *>();
    ASSERT_NE(pane, nullptr);
    pane->setText(QString());
    QAction *dollars = pane->formulaMenu()->findChild<QAction *>(QStringLiteral("formula-insert-dollars"));
    ASSERT_NE(dollars, nullptr);
    EXPECT_EQ(dollars->text(), QStringLiteral("Insert inline formula delimiters"));
    QStringList groups;
    // Entries with a submenu are the symbol groups. Plain entries such as the one for the
    // delimiters are passed over, so the list gives the groups alone, in menu order.
    for (QAction *action : pane->formulaMenu()->actions()) {
        if (action->menu())
            groups.append(action->text());
    }
    EXPECT_EQ(groups,
        (QStringList {QStringLiteral("Structure"), QStringLiteral("Greek"), QStringLiteral("Relations"),
            QStringLiteral("Operators"), QStringLiteral("Statistics")}));
    dollars->trigger();
    EXPECT_EQ(text->source(), QStringLiteral("$$"));
    // Offset 1 lies between the two dollar signs, so the next key typed lands inside the formula.
    EXPECT_EQ(text->caretSourceOffset(), 1);

    // 259 is the tallest very compact height. One point more, at 260, the padding goes from 4 back
    // to 12.
    editor->resize(600, 52 + 259);
    QApplication::processEvents();
    EXPECT_FALSE(child(QStringLiteral("study-note-mode-picker"))->isVisible());
    EXPECT_FALSE(child(QStringLiteral("study-note-formula-toggle"))->isVisible());
    EXPECT_EQ(editor->workspace()->geometry().left(), 4) << "padding 4 at a very compact height";
    editor->resize(600, 52 + 260);
    QApplication::processEvents();
    EXPECT_EQ(editor->workspace()->geometry().left(), 12);
}

// The preview waits for a pause in typing, then shows the note as it stands after the last
// keystroke, exactly as rendering it afresh (no kept drawing) does; a pause that leaves no formula
// takes the preview away.
TEST_F(EditorTest, ThePreviewCatchesUpWithTheLastKeystrokeExactly)
{
    open(QStringLiteral("Start $a^2$ and $\\frac{1}{2}$ end"));
    auto *pane = m_editor->findChild<NoteTextPane *>();
    auto *view = child<rendering::FormulaTextView>(QStringLiteral("study-note-text"));
    auto *preview = m_editor->findChild<rendering::AttributedTextView *>();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(pane->previewSource(), pane->text());
    view->setFocus();
    // The b is typed and deleted again, and the formula then starts with c. The result must match
    // the text after the last key and hold no trace of the state in between.
    QTest::keyClicks(view, QStringLiteral(" then $b"));
    QTest::keyClick(view, Qt::Key_Backspace);
    QTest::keyClicks(view, QStringLiteral("c_1^{2}$ and $\\sqrt{x}$ done"));
    const QString typed = QStringLiteral("Start $a^2$ and $\\frac{1}{2}$ end then $c_1^{2}$ and $\\sqrt{x}$ done");
    EXPECT_EQ(pane->text(), typed);
    EXPECT_EQ(pane->previewSource(), QStringLiteral("Start $a^2$ and $\\frac{1}{2}$ end"))
        << "no preview while the keys come without a pause";
    // Polls with a generous limit instead of sleeping for a fixed time, so the test does not
    // depend on the exact length of the pause.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->previewSource() == typed; }, 10000));

    // Without this the fresh rendering could reuse drawings kept from the preview, and the
    // comparison would prove nothing.
    rendering::MathTypesetter::clearPreviewCache();
    const QFont body = ui::VarnelTheme::font(ui::TextStyle::Body, ui::FontDesign::Default);
    // Font, ink colour and pixel ratio have to be those of the pane, since a difference in any of
    // them changes the formula images.
    const rendering::RichText fresh = rendering::MathTypesetter::attributedText(
        typed, body, ui::VarnelTheme::color(ui::NamedColor::VInk), pane->devicePixelRatioF());
    const QList<rendering::RichText::Piece> &shown = preview->richText().pieces();
    ASSERT_EQ(shown.size(), fresh.pieces().size());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].text, fresh.pieces()[i].text) << i;
        EXPECT_TRUE(shown[i].format == fresh.pieces()[i].format) << i << " (formula images compare pixel by pixel)";
    }
    EXPECT_TRUE(child(QStringLiteral("study-note-formula-preview"))->isVisible());

    // With everything selected, the first key replaces the whole note. The old preview stays
    // visible until the pause, although the text no longer has a formula.
    view->selectAll();
    QTest::keyClicks(view, QStringLiteral("no maths"));
    EXPECT_TRUE(child(QStringLiteral("study-note-formula-preview"))->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->previewSource() == QStringLiteral("no maths"); }, 10000));
    EXPECT_FALSE(child(QStringLiteral("study-note-formula-preview"))->isVisible());
    EXPECT_TRUE(child(QStringLiteral("study-note-formula-hint"))->isVisible());
}

TEST_F(EditorTest, FormulaToolsPreviewAndHint)
{
    // The text between the two dollar signs, "5 and ", counts as a formula although prices are
    // meant.
    StudyNoteEditor *editor = open(QStringLiteral("Costs $5 and $6"));
    Q_UNUSED(editor);
    EXPECT_TRUE(child(QStringLiteral("study-note-formula-preview"))->isVisible()) << "any closed pair counts";
    auto *text = child<rendering::FormulaTextView>(QStringLiteral("study-note-text"));
    // An empty pair holds nothing to render, so the hint takes the place of the preview. Text set
    // from code shows its effect at once, with no pause to wait for.
    m_editor->findChild<NoteTextPane *>()->setText(QStringLiteral("only $$"));
    EXPECT_FALSE(child(QStringLiteral("study-note-formula-preview"))->isVisible());
    auto *hint = child<QLabel>(QStringLiteral("study-note-formula-hint"));
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(),
        QStringLiteral("Write maths between dollar signs — $\\sigma^2$ — and a rendered preview appears here."));
    EXPECT_EQ(text->accessibleName(), QStringLiteral("Personal note for Linear Algebra"));

    auto *toggle = child<QAbstractButton>(QStringLiteral("study-note-formula-toggle"));
    EXPECT_EQ(toggle->text(), QStringLiteral("Formula tools"));
    toggle->click();
    EXPECT_EQ(toggle->text(), QStringLiteral("Hide formula tools"));
    ASSERT_NE(m_editor->findChild<QWidget *>(QStringLiteral("study-note-formula-palette")), nullptr);
    toggle->click();
    // The palette is deleted later, through the event loop. The deferred deletions are sent here
    // by hand, otherwise findChild could still find the closed palette.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(toggle->text(), QStringLiteral("Formula tools"));
    EXPECT_EQ(m_editor->findChild<QWidget *>(QStringLiteral("study-note-formula-palette")), nullptr);
}

TEST_F(EditorTest, TheDeskSplitsByTheStoredShareWithoutRewritingIt)
{
    StudyNoteEditor *editor = open(QString(), std::nullopt, QSize(1100, 780));
    auto *text = editor->findChild<NoteTextPane *>();
    auto *handle = child<SplitHandle>(QStringLiteral("study-note-split-resize-handle"));
    auto *menuButton = child<QAbstractButton>(QStringLiteral("study-note-split-width-menu"));
    const int deskWidth = editor->workspace()->width();
    // The handle takes 24 points of the desk and the panes share the rest. On a desk 1024 wide,
    // for example, 1000 remain and the text gets 400 of them.
    EXPECT_EQ(text->width(), qRound(0.4 * (deskWidth - 24)));
    EXPECT_EQ(menuButton->text(), QStringLiteral("40 / 60"));
    EXPECT_FALSE(storedSplit(m_settings).isValid()) << "reading the default writes nothing";
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(handle);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Resize text and handwriting panes"));
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("Text 40 percent, handwriting 60 percent"));
    ASSERT_NE(accessible->actionInterface(), nullptr);
    // One step of the accessible action adds 0.05 to the share in effect, so the default 0.4
    // becomes a stored 0.45.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_DOUBLE_EQ(storedSplit(m_settings).toDouble(), 0.45);
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("Text 45 percent, handwriting 55 percent"));
    // Taking the key away brings the default back, so the entry checked in the menu must again be
    // the one for 40 / 60.
    m_settings.remove(split::splitFractionKey);
    QApplication::processEvents();
    QMenu *menu = editor->workspace()->splitMenu();
    menuButton->click();
    QStringList checked;
    for (QAction *action : menu->actions()) {
        if (action->isChecked())
            checked.append(action->text());
    }
    menu->hide();
    EXPECT_EQ(checked, QStringList {QStringLiteral("Text 40% / Handwriting 60%")});

    // A stored 0.1 lays out at 20 % and stays 0.1.
    m_settings.setValue(split::splitFractionKey, 0.1);
    QApplication::processEvents();
    // The limits apply to the layout and not to the setting. On a desk 1024 wide the text would
    // get 200 points, while 0.1 remains stored.
    EXPECT_EQ(text->width(), qRound(0.2 * (deskWidth - 24)));
    EXPECT_EQ(storedSplit(m_settings).toDouble(), 0.1);

    // A press on the handle stores the share under its centre; a drag follows; far right is 0.8.
    QSignalSpy evens(handle, &SplitHandle::evenChanged);
    const QPoint centre(12, handle->height() / 2);
    // The press lands 12 points into the handle, its centre. Adding 12 to the handle's x gives the
    // same point in the workspace, which is what draggedFraction expects.
    QTest::mousePress(handle, Qt::LeftButton, {}, centre);
    EXPECT_TRUE(handle->isResizing());
    EXPECT_NEAR(storedSplit(m_settings).toDouble(), split::draggedFraction(handle->x() + 12, deskWidth), 1e-9);
    const QPoint far(deskWidth * 2, centre.y());
    // The event carries the held left button and a point far outside the handle, twice the desk's
    // width to the right. The share must stop at its upper limit of 0.8 there.
    QMouseEvent move(QEvent::MouseMove, far, handle->mapToGlobal(far), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, far);
    EXPECT_FALSE(handle->isResizing());
    EXPECT_DOUBLE_EQ(storedSplit(m_settings).toDouble(), 0.8);

    // A double click goes to equal halves, not back to the default of 0.4.
    QTest::mouseDClick(handle, Qt::LeftButton, {}, QPoint(12, 50));
    EXPECT_DOUBLE_EQ(storedSplit(m_settings).toDouble(), 0.5);
    EXPECT_GE(evens.size(), 1);
    EXPECT_EQ(menuButton->text(), QStringLiteral("50 / 50"));
    handle->setFocus();
    // The arrow keys move by the same 0.05 as the accessible action: 0.5 to 0.55 and back.
    QTest::keyClick(handle, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(storedSplit(m_settings).toDouble(), 0.55);
    QTest::keyClick(handle, Qt::Key_Left);
    EXPECT_DOUBLE_EQ(storedSplit(m_settings).toDouble(), 0.5);

    // A preset from the menu; the menu is gone with the single-pane layouts.
    menuButton->click();
    menu->actions().at(4)->trigger();
    menu->hide();
    EXPECT_DOUBLE_EQ(storedSplit(m_settings).toDouble(), 0.7);
    child<QAbstractButton>(QStringLiteral("study-note-desk-layout-text"))->click();
    EXPECT_FALSE(menuButton->isVisible());
    EXPECT_FALSE(handle->isVisible());
    // With the text alone on the desk, the handle's 24 points go to the pane as well.
    EXPECT_EQ(text->width(), deskWidth);
}

// The text "nan" converts to a double that is not a number and fits no range. The editor falls
// back to 0.4 for display and leaves the setting as it was found.
TEST_F(EditorTest, ANonFiniteStoredShareReadsAsTheDefault)
{
    m_settings.setValue(split::splitFractionKey, QStringLiteral("nan"));
    StudyNoteEditor *editor = open(QString());
    EXPECT_EQ(child<QAbstractButton>(QStringLiteral("study-note-split-width-menu"))->text(), QStringLiteral("40 / 60"));
    EXPECT_EQ(storedSplit(m_settings).toString(), QStringLiteral("nan"));
    Q_UNUSED(editor);
}

TEST_F(EditorTest, TheDeskPanesAndTheExportButtonLineUp)
{
    // All three widths are at least 680, so the desk is in use each time, down to a size close to
    // the limit.
    for (const QSize size : {QSize(1180, 800), QSize(900, 700), QSize(700, 760)}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        StudyNoteEditor *editor = open(QStringLiteral("x"), std::nullopt, size);
        ASSERT_TRUE(editor->workspace()->usesDesk());
        // Gives a widget's box in the editor's coordinates. The widgets compared here have
        // different parents, so their own positions could not be set against each other.
        const auto in = [&](const QString &name) {
            QWidget *widget = child(name);
            return QRect(widget->mapTo(editor, QPoint(0, 0)), widget->size());
        };
        const auto textOf = [&](const QString &name) {
            auto *label = qobject_cast<QLabel *>(child(name));
            const QRect box = in(name);
            const int textHeight = label->fontMetrics().height();
            // Where the label draws its text, by its vertical alignment.
            if (label->alignment() & Qt::AlignTop)
                return box.top();
            // Centred text starts below the top of its box by half the spare height. A box at 100
            // that is 30 high with text 18 high puts the text at 106. Headings of different
            // heights can line up only when measured this way.
            return box.top() + (box.height() - textHeight) / 2;
        };
        // The two headings' text on one line, the text box and the paper starting together.
        EXPECT_NEAR(
            textOf(QStringLiteral("study-note-text-heading")), textOf(QStringLiteral("study-note-ink-heading")), 1);
        EXPECT_NEAR(in(QStringLiteral("study-note-text")).top(), in(QStringLiteral("study-note-paper")).top(), 1);
        // The export button under the panes keeps their outer edges.
        const QRect panes = in(QStringLiteral("study-note-text")).united(in(QStringLiteral("study-note-paper")));
        // Looked up inside the bottom bar, so that a widget of the same name elsewhere in the
        // editor cannot be picked up.
        QWidget *exportButton
            = child(QStringLiteral("study-note-bottom-bar"))->findChild<QWidget *>(QStringLiteral("study-note-export"));
        const QRect shown(exportButton->mapTo(editor, QPoint(0, 0)), exportButton->size());
        // The edges must match exactly, while the tops above may differ by one point from
        // rounding.
        EXPECT_EQ(shown.left(), panes.left());
        EXPECT_EQ(shown.right(), panes.right());
    }
}

// Saves pictures for a person to look at. The test checks that they could be written and that the
// share sheet appears, and does not compare them with stored images.
TEST_F(EditorTest, Screenshots)
{
    const QString note
        = QStringLiteral("Eigenvalues: $\\det(A - \\lambda I) = 0$.\nThe trace is $\\sum_i \\lambda_i$.");
    const QByteArray ink = zigZag(QRectF(20, 30, 260, 160), 4, 9).encode();
    for (ui::ColorScheme scheme : {ui::ColorScheme::Light, ui::ColorScheme::Dark}) {
        applyScheme(scheme);
        const QString name = scheme == ui::ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
        StudyNoteEditor *wide = open(note, ink, QSize(1180, 800));
        child<QAbstractButton>(QStringLiteral("study-note-formula-toggle"))->click();
        child<QAbstractButton>(QStringLiteral("study-note-show-tools"))->click();
        // Gives the two panels just opened by the clicks a moment to be laid out before the window
        // is grabbed.
        QTest::qWait(20);
        EXPECT_TRUE(wide->grab().save(screenshotPath(QStringLiteral("note-editor-wide-") + name + u".png")));
        wide->exportPDF();
        auto *sheet = wide->findChild<ui::ShareSheet *>(QStringLiteral("study-note-share-sheet"));
        ASSERT_NE(sheet, nullptr);
        // Brings the sheet to the size of its content first, so that the picture shows all of it.
        sheet->adjustSize();
        EXPECT_TRUE(sheet->grab().save(screenshotPath(QStringLiteral("note-share-sheet-") + name + u".png")));
        // Closes the sheet before the next editor is opened.
        sheet->reject();
        // 560 is below the desk's 680, so this shows one pane at a time, and the picker is needed
        // to reach the handwriting for the last picture.
        StudyNoteEditor *narrow = open(note, ink, QSize(560, 760));
        EXPECT_TRUE(narrow->grab().save(screenshotPath(QStringLiteral("note-editor-narrow-") + name + u".png")));
        child<QAbstractButton>(QStringLiteral("study-note-mode-picker-handwriting"))->click();
        QTest::qWait(20);
        EXPECT_TRUE(narrow->grab().save(screenshotPath(QStringLiteral("note-editor-narrow-ink-") + name + u".png")));
    }
}
