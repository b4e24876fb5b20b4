// The note editor's formula widgets: the live formula text view on QTextEdit (caret rule, typing,
// outside changes, the inserter, undo across re-renders, paste, exact round trip), the formula
// palette, and screenshots of the editor with its palette and preview in light and dark.

#include "ViewTestSupport.h"
#include "rendering/NoteFormulaScan.h"
#include "rendering/NotePreview.h"
#include "rendering/views/AttributedTextView.h"
#include "rendering/views/FormulaPalette.h"
#include "rendering/views/FormulaTextView.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

using namespace rendering;
using namespace viewtest;

namespace {

// Stands for a rendered formula in the expected texts. One such character replaces the whole
// source of a formula, dollars included, so displayed offsets and source offsets differ behind it.
const QString obj(QChar::ObjectReplacementCharacter);

// Both numbers are positions in the text as displayed, not in the source, so a rendered formula
// before them counts as one character. Without an anchor the result is a bare caret;
// placeCaret(view, 9, 8) anchors at 8 and puts the caret at 9.
void placeCaret(FormulaTextView &view, int display, int anchor = -1)
{
    QTextCursor cursor(view.document());
    cursor.setPosition(anchor < 0 ? display : anchor);
    if (anchor >= 0)
        cursor.setPosition(display, QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
}

// The colour scheme and the application palette outlive a test, so light is set before and after
// each one. A test that ends in dark, or stops early at a failed assertion, then leaves nothing
// behind for the next.
class FormulaEditor : public ::testing::Test
{
protected:
    void SetUp() override { applyScheme(ui::ColorScheme::Light); }
    void TearDown() override { applyScheme(ui::ColorScheme::Light); }
};

TEST_F(FormulaEditor, OpensWithTheLastFormulaAsSourceBecauseTheCaretIsAtTheEnd)
{
    // The source has 11 characters and the caret opens behind the last. The second formula spans 8
    // to 11, so the caret touches its end and it stays source; the first, 2 to 5, is out of reach
    // and shows as one image.
    FormulaTextView view(QStringLiteral("a $x$ b $y$"));
    EXPECT_EQ(view.displayedText(), QStringLiteral("a ") + obj + QStringLiteral(" b $y$"));
    EXPECT_EQ(view.caretSourceOffset(), 11);
    EXPECT_EQ(view.source(), QStringLiteral("a $x$ b $y$"));
}

TEST_F(FormulaEditor, TypedFormulaStaysSourceUntilTheCaretLeaves)
{
    FormulaTextView view;
    view.show();
    QSignalSpy changes(&view, &FormulaTextView::sourceChanged);
    QTest::keyClicks(&view, QStringLiteral("$x"));
    QTest::keyClick(&view, Qt::Key_Dollar, Qt::ShiftModifier, 0);
    EXPECT_EQ(view.source(), QStringLiteral("$x$"));
    EXPECT_EQ(view.displayedText(), QStringLiteral("$x$"));
    // The space moves the caret from 3, the formula's end, to 4. That is enough to render the
    // formula, while the source keeps every typed character.
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_EQ(view.source(), QStringLiteral("$x$ "));
    EXPECT_EQ(view.displayedText(), obj + QStringLiteral(" "));
    // One signal for each of the four keystrokes. Swapping the source text for an image changes
    // the document but not the source, so it must not be reported.
    EXPECT_EQ(changes.size(), 4);
    EXPECT_EQ(changes.last().first().toString(), QStringLiteral("$x$ "));
}

TEST_F(FormulaEditor, CaretIntoAndOutOfAFormula)
{
    // The formula spans source offsets 2 to 7, and both ends count as touching it. The steps below
    // cross the boundary from either side: 2, 4 and 7 show source, 0 and 8 show the image.
    FormulaTextView view(QStringLiteral("a $x^2$ b"));
    view.show();
    placeCaret(view, 0);
    EXPECT_EQ(view.displayedText(), QStringLiteral("a ") + obj + QStringLiteral(" b"));
    // Right before the image: the formula shows as source, the caret at the same place.
    placeCaret(view, 2);
    EXPECT_EQ(view.displayedText(), QStringLiteral("a $x^2$ b"));
    EXPECT_EQ(view.caretSourceOffset(), 2);
    // Arrow keys move through the source; the formula stays source.
    QTest::keyClick(&view, Qt::Key_Right);
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(view.caretSourceOffset(), 4);
    EXPECT_EQ(view.displayedText(), QStringLiteral("a $x^2$ b"));
    placeCaret(view, 7);
    EXPECT_EQ(view.displayedText(), QStringLiteral("a $x^2$ b"));
    // One step past the closing "$" renders it again.
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(view.caretSourceOffset(), 8);
    EXPECT_EQ(view.displayedText(), QStringLiteral("a ") + obj + QStringLiteral(" b"));
    // Right after the image it is source again.
    placeCaret(view, 3);
    // Displayed position 3 lies behind "a", the space and the image. The image stands for five
    // source characters, so the same spot is offset 7 once the formula is source again.
    EXPECT_EQ(view.displayedText(), QStringLiteral("a $x^2$ b"));
    EXPECT_EQ(view.caretSourceOffset(), 7);
}

TEST_F(FormulaEditor, DeletingTheImageRemovesTheWholeFormula)
{
    FormulaTextView view(QStringLiteral("a $x$ b"));
    placeCaret(view, 0);
    // Edits through a separate cursor instead of a key press, so the view has to learn of the
    // deletion from the document. Position 2 is the image, and removing that one character must
    // take all of "$x$" out of the source.
    QTextCursor cursor(view.document());
    cursor.setPosition(2);
    cursor.deleteChar();
    EXPECT_EQ(view.source(), QStringLiteral("a  b"));
}

TEST_F(FormulaEditor, SelectionsStayUnlessTheyStartAtAFormula)
{
    FormulaTextView view(QStringLiteral("abc def $x$"));
    // The view opens with its caret behind the formula, which therefore shows as source. Moving to
    // 0 renders it, so that 8 and 9 below are the two sides of an image.
    placeCaret(view, 0);
    placeCaret(view, 3, 0);
    EXPECT_TRUE(view.textCursor().hasSelection());
    EXPECT_EQ(view.textCursor().selectedText(), QStringLiteral("abc"));
    // Starting right before the rendered formula: a caret there, the formula as source.
    placeCaret(view, 9, 8);
    EXPECT_FALSE(view.textCursor().hasSelection());
    EXPECT_EQ(view.displayedText(), QStringLiteral("abc def $x$"));
    EXPECT_EQ(view.caretSourceOffset(), 8);
}

TEST_F(FormulaEditor, OutsideChangesReRenderWithTheCaretAtTheEnd)
{
    FormulaTextView view(QStringLiteral("one"));
    QSignalSpy changes(&view, &FormulaTextView::sourceChanged);
    view.setSource(QStringLiteral("$z$ two"));
    EXPECT_EQ(view.caretSourceOffset(), 7);
    EXPECT_EQ(view.displayedText(), obj + QStringLiteral(" two"));
    placeCaret(view, 2);
    // Setting the same text again must count as no change: the caret stays at displayed position
    // 2, which is source offset 4, instead of jumping to the end.
    view.setSource(QStringLiteral("$z$ two"));
    EXPECT_EQ(view.textCursor().position(), 2);
    // Text set from outside is not echoed through the signal; otherwise an owner that writes what
    // it receives would be called back for its own change.
    EXPECT_EQ(changes.size(), 0);
}

TEST_F(FormulaEditor, InserterPlacesTheCaretAndReplacesSelections)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *other = new QWidget;
    other->setFocusPolicy(Qt::StrongFocus);
    auto *view = new FormulaTextView(QStringLiteral("a  b"));
    layout->addWidget(other);
    layout->addWidget(view);
    window.show();
    // A widget gets keyboard focus only in the active window. Focus goes to `other` first, so the
    // later hasFocus check shows that the inserter brought it to the text view.
    QApplication::setActiveWindow(&window);
    other->setFocus();
    placeCaret(*view, 2);
    const FormulaTextView::Inserter inserter = view->inserter();
    // The "|" marks where the caret goes and is not inserted. It follows the six characters of
    // "\frac{", so from offset 2 the caret lands on 8, between the first braces.
    inserter.insert(QStringLiteral("\\frac{|}{}"));
    EXPECT_EQ(view->source(), QStringLiteral("a \\frac{}{} b"));
    EXPECT_EQ(view->caretSourceOffset(), 8);
    EXPECT_TRUE(view->hasFocus());
    // Without a marker the caret goes behind the inserted text: 8 plus the six characters of
    // "\alpha" is 14.
    inserter.insert(QStringLiteral("\\alpha"));
    EXPECT_EQ(view->source(), QStringLiteral("a \\frac{\\alpha}{} b"));
    EXPECT_EQ(view->caretSourceOffset(), 14);
    view->setSource(QStringLiteral("x"));
    inserter.insert(QStringLiteral("$|$"));
    EXPECT_EQ(view->source(), QStringLiteral("x$$"));
    EXPECT_EQ(view->caretSourceOffset(), 2);
    view->setSource(QStringLiteral("keep REPLACE keep"));
    placeCaret(*view, 12, 5);
    // Replaces the selected "REPLACE", which starts at 5. Both bars are dropped but the first sets
    // the caret: 5 plus the five characters of "\beta" is 10, in front of "xy".
    inserter.insert(QStringLiteral("\\beta|x|y"));
    EXPECT_EQ(view->source(), QStringLiteral("keep \\betaxy keep"));
    EXPECT_EQ(view->caretSourceOffset(), 10);
    delete view;
    EXPECT_FALSE(inserter.isAttached());
    inserter.insert(QStringLiteral("ignored")); // the view has gone: nothing happens
}

TEST_F(FormulaEditor, UndoWorksAcrossReRenders)
{
    FormulaTextView view;
    view.show();
    QTest::keyClicks(&view, QStringLiteral("a"));
    QTest::keyClick(&view, Qt::Key_Dollar, Qt::ShiftModifier, 0);
    QTest::keyClicks(&view, QStringLiteral("x"));
    QTest::keyClick(&view, Qt::Key_Dollar, Qt::ShiftModifier, 0);
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_EQ(view.source(), QStringLiteral("a$x$ "));
    // One undo takes back one keystroke, here the space, although typing it also turned "$x$" into
    // an image. The re-render must not appear as a step of its own.
    QTest::keySequence(&view, QKeySequence::Undo);
    EXPECT_EQ(view.source(), QStringLiteral("a$x$"));
    QTest::keySequence(&view, QKeySequence::Undo);
    EXPECT_EQ(view.source(), QStringLiteral("a$x"));
    QTest::keySequence(&view, QKeySequence::Redo);
    EXPECT_EQ(view.source(), QStringLiteral("a$x$"));
    QTest::keyClicks(&view, QStringLiteral("b"));
    EXPECT_EQ(view.source(), QStringLiteral("a$x$b"));
    QTest::keySequence(&view, QKeySequence::Redo); // a new edit drops the redo steps
    EXPECT_EQ(view.source(), QStringLiteral("a$x$b"));
}

TEST_F(FormulaEditor, PasteInsertsPlainTextOnly)
{
    FormulaTextView view(QStringLiteral("x"));
    view.show();
    // Carries an HTML form and a plain one. Just the plain one may arrive, and its "$y$" becomes
    // part of the source like typed text.
    QMimeData rich;
    rich.setHtml(QStringLiteral("<b>bold</b> <img src=\"a.png\">"));
    rich.setText(QStringLiteral("bold $y$"));
    view.insertFromMimeData(&rich);
    EXPECT_EQ(view.source(), QStringLiteral("xbold $y$"));
    QMimeData image;
    image.setImageData(QImage(4, 4, QImage::Format_ARGB32));
    EXPECT_FALSE(view.canInsertFromMimeData(&image));
}

// The document as runs of one format each (block breaks as "\n" runs), however its fragments fell.
QList<QPair<QString, QTextCharFormat>> runsOf(const QTextDocument &document)
{
    QList<QPair<QString, QTextCharFormat>> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin())
            runs.append({QStringLiteral("\n"), QTextCharFormat()});
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Two documents with equal content can be cut into fragments at different places, so
            // neighbours of equal format are joined before comparing. The check for "\n" keeps a
            // break apart, since text in the default format would otherwise merge into it.
            if (!runs.isEmpty() && runs.last().second == fragment.charFormat() && runs.last().first != u"\n")
                runs.last().first += fragment.text();
            else
                runs.append({fragment.text(), fragment.charFormat()});
        }
    }
    return runs;
}

// Each keystroke rewrites only what it changed; whatever was typed, the document must hold exactly
// what rendering the source afresh, with the caret where it is, gives.
TEST_F(FormulaEditor, EditsLeaveExactlyWhatAFreshRenderShows)
{
    const QString smile = QStringLiteral("\U0001F600");
    FormulaTextView view(QStringLiteral("First $a^2$ line with %1 and $\\frac{1}{2}$ here\n"
                                        "second $$x_1$$ line $y$ end\nthird %1$z$ last")
                             .arg(smile));
    view.resize(500, 300);
    view.show();
    // Twice: a caret put into a formula first turns it into source, then lands where it belongs.
    const auto caretAtSource = [&](qsizetype offset) {
        for (int i = 0; i < 2; ++i) {
            // Read anew on each pass, because the first placement can swap images and source,
            // which moves the displayed position that belongs to the same source offset.
            const QList<MathRichText::Segment> segments = MathRichText::displayedSegments(*view.document());
            placeCaret(view, int(MathRichText::displayOffset(offset, view.displayedText().size(), segments)));
        }
        // A failed ASSERT leaves only this lambda, not the test; the edit loop then goes on with
        // the failure on record.
        ASSERT_EQ(view.caretSourceOffset(), offset);
    };
    struct Edit
    {
        const char *what;
        QString after; // the edit starts right after the first occurrence of this source text
        QStringList keys; // "<" Backspace, ">" Delete, "\n" Return, anything else typed as it is
    };
    // The edits run in this order on one view, each on the text the previous ones left. "with $"
    // is there because the edit before typed it, and its two Backspaces restore the line, so
    // adding or moving an entry can break those after it.
    const QList<Edit> edits = {
        {"letters in a word", QStringLiteral("First"), {QStringLiteral("l"), QStringLiteral("y")}},
        {"a dollar that pairs the formulas anew", QStringLiteral("with"), {QStringLiteral(" "), QStringLiteral("$")}},
        {"the dollar taken back", QStringLiteral("with $"), {QStringLiteral("<"), QStringLiteral("<")}},
        {"a line split and joined again", QStringLiteral("second"),
            {QStringLiteral("\n"), QStringLiteral("n"), QStringLiteral("<"), QStringLiteral("<")}},
        {"a line split after a formula", QStringLiteral("line $y$"), {QStringLiteral("\n")}},
        {"into a formula's source", QStringLiteral("$x_1"), {QStringLiteral("+"), QStringLiteral("1")}},
        {"a closing dollar deleted", QStringLiteral("$y"), {QStringLiteral(">")}},
        {"beside a character of two code units", QStringLiteral("third ") + smile, {QStringLiteral("\U0001F601")}},
        {"a character of two code units deleted", QStringLiteral("third ") + smile, {QStringLiteral("<")}},
        {"text after the last formula", QStringLiteral("last"),
            {QStringLiteral(" "), QStringLiteral("$"), QStringLiteral("q"), QStringLiteral("$"), QStringLiteral(" ")}},
    };
    const auto expectFreshRender = [&] {
        // Font, colours and pixel ratio come from the view and the current theme, so a difference
        // from the fresh document points to how the view was updated.
        const MathRichText::Style style {view.font(), ui::VarnelTheme::color(ui::NamedColor::VInk),
            ui::VarnelTheme::color(ui::NamedColor::VAccentText), view.devicePixelRatioF()};
        QTextDocument fresh;
        QTextCursor cursor(&fresh);
        // The caret goes in as an empty selection at its source offset. It decides which formula
        // stays source, so without it the two documents could rightly differ.
        MathRichText::attributedText(view.source(), MathRichText::Selection {view.caretSourceOffset(), 0}, style)
            .text.writeTo(cursor);
        EXPECT_EQ(view.displayedText(), fresh.toRawText().replace(QChar::ParagraphSeparator, u'\n'));
        const auto shown = runsOf(*view.document());
        const auto expected = runsOf(fresh);
        EXPECT_EQ(shown.size(), expected.size());
        // Stops at the shorter length, so a mismatch in count still shows the first differing run
        // without reading past either list.
        for (qsizetype i = 0; i < std::min(shown.size(), expected.size()); ++i) {
            EXPECT_EQ(shown[i].first, expected[i].first) << i;
            EXPECT_TRUE(shown[i].second == expected[i].second) << i << ": " << shown[i].first.toStdString();
        }
        EXPECT_EQ(MathRichText::sourceText(*view.document()), view.source());
    };
    for (const Edit &edit : edits) {
        SCOPED_TRACE(edit.what);
        const qsizetype found = view.source().indexOf(edit.after);
        ASSERT_GE(found, 0);
        caretAtSource(found + edit.after.size());
        // Text goes out as one key event that carries the whole string, so an emoji of two code
        // units arrives in one piece. The marks "<", ">" and "\n" are sent as editing keys.
        for (const QString &key : edit.keys) {
            if (key == u"<")
                QTest::keyClick(&view, Qt::Key_Backspace);
            else if (key == u">")
                QTest::keyClick(&view, Qt::Key_Delete);
            else if (key == u"\n")
                QTest::keyClick(&view, Qt::Key_Return);
            else
                QTest::sendKeyEvent(QTest::Click, &view, Qt::Key_unknown, key, Qt::NoModifier);
        }
        expectFreshRender();
    }
    {
        // The same characters in other colours: every format must change, none may be kept.
        SCOPED_TRACE("the other colour scheme");
        applyScheme(ui::ColorScheme::Dark);
        QApplication::processEvents(); // the palette change reaches the view as a posted event
        expectFreshRender();
    }
    // Confirms that the edits landed where intended, which the comparison with a fresh render
    // cannot tell: "$y" has lost its closing dollar, and the dollar and the line break typed for a
    // moment are gone.
    EXPECT_EQ(view.source(),
        QStringLiteral("Firstly $a^2$ line with %1 and $\\frac{1}{2}$ here\nsecond $$x_1+1$$ line $y\n end\n"
                       "third \U0001F601$z$ last $q$ ")
            .arg(smile));
}

// Characters QTextDocument or toPlainText would rewrite come back exactly, also after typing.
TEST_F(FormulaEditor, BadInputRoundTripsExactly)
{
    // Holds characters that a text document treats as special, among them a literal object
    // replacement character, which must not be taken for a rendered formula, and a "\r\n", which
    // must not shrink to one newline.
    const QString note = QStringLiteral("a\u00A0b\u2028c\uFFFCd\te") + QChar(0) + QStringLiteral("f\r\ng $x$ \u2029h");
    FormulaTextView view(note);
    view.show();
    QSignalSpy changes(&view, &FormulaTextView::sourceChanged);
    placeCaret(view, 0);
    EXPECT_EQ(view.source(), note);
    EXPECT_EQ(MathRichText::sourceText(*view.document()), note);
    // characterCount includes the separator that ends the last block, so the last caret position
    // is one less.
    placeCaret(view, view.document()->characterCount() - 1);
    QTest::keyClicks(&view, QStringLiteral("!"));
    EXPECT_EQ(view.source(), note + u'!');
    EXPECT_EQ(changes.size(), 1);
}

TEST_F(FormulaEditor, PaletteGroupsItemsAndSnippets)
{
    FormulaPalette palette;
    QSignalSpy inserts(&palette, &FormulaPalette::insertRequested);
    EXPECT_EQ(palette.objectName(), QStringLiteral("formula-palette"));
    EXPECT_EQ(palette.group(), FormulaPaletteGroup::Structure);
    ASSERT_TRUE(palette.findChild<QWidget *>(QStringLiteral("formula-palette-group")));
    EXPECT_EQ(palette.findChild<QWidget *>(QStringLiteral("formula-palette-group"))->accessibleName(),
        QStringLiteral("Symbol group"));
    QList<QAbstractButton *> row = palette.rowButtons();
    ASSERT_EQ(row.size(), 9);
    EXPECT_EQ(row[0]->objectName(), QStringLiteral("formula-insert-dollars"));
    EXPECT_EQ(row[0]->text(), QStringLiteral("$\u2026$"));
    EXPECT_EQ(row[0]->accessibleName(), QStringLiteral("Insert inline formula delimiters"));
    EXPECT_EQ(row[3]->text(), QStringLiteral("a\u2044b"));
    // The accessible name leaves out the caret marker that the emitted snippet carries:
    // "\frac{}{}" against "\frac{|}{}".
    EXPECT_EQ(row[3]->accessibleName(), QStringLiteral("Insert \\frac{}{}"));
    QTest::mouseClick(row[3], Qt::LeftButton);
    QTest::mouseClick(palette.segment(FormulaPaletteGroup::Greek), Qt::LeftButton);
    EXPECT_EQ(palette.group(), FormulaPaletteGroup::Greek);
    row = palette.rowButtons();
    ASSERT_EQ(row.size(), 14);
    EXPECT_EQ(row[1]->text(), QStringLiteral("\u03B1"));
    EXPECT_EQ(row[13]->text(), QStringLiteral("\u03A9"));
    QTest::mouseClick(row[1], Qt::LeftButton);
    QTest::mouseClick(row[0], Qt::LeftButton);
    // The signals come in click order: the fraction from the first group, then alpha and the
    // dollars from the Greek one, whose first button is again the delimiters.
    const QStringList emitted {
        inserts[0].first().toString(), inserts[1].first().toString(), inserts[2].first().toString()};
    EXPECT_EQ(emitted, (QStringList {QStringLiteral("\\frac{|}{}"), QStringLiteral("\\alpha"), QStringLiteral("$|$")}));
}

TEST_F(FormulaEditor, PaletteInsertsIntoTheTextView)
{
    FormulaTextView view(QStringLiteral("x "));
    FormulaPalette palette;
    const FormulaTextView::Inserter inserter = view.inserter();
    QObject::connect(
        &palette, &FormulaPalette::insertRequested, &view, [inserter](const QString &s) { inserter.insert(s); });
    QTest::mouseClick(palette.rowButtons()[0], Qt::LeftButton);
    QTest::mouseClick(palette.rowButtons()[3], Qt::LeftButton);
    EXPECT_EQ(view.source(), QStringLiteral("x $\\frac{}{}$"));
    // "$|$" moves the caret from 2 to 3, between the dollars, and "\frac{|}{}" adds six, so the
    // second snippet nests in the first and the caret ends on 9.
    EXPECT_EQ(view.caretSourceOffset(), 9);
}

TEST_F(FormulaEditor, EditorScreenshots)
{
    // The text ends in a formula, so with the caret at the end that one shows as source while the
    // others are rendered; the pictures thus hold both states.
    const QString note = QStringLiteral(
        "Bias of the estimator: $E[\\hat{\\beta}] - \\beta$ is zero when the model holds.\n"
        "The variance is $\\frac{\\sigma^2}{n}$ and the interval $\\bar{x} \\pm 1.96 \\frac{s}{\\sqrt{n}}$.\n"
        "Display: $$\\sum_{i=1}^{n} x_i^2$$ and the caret sits at $\\alpha$");
    for (const ui::ColorScheme scheme : {ui::ColorScheme::Light, ui::ColorScheme::Dark}) {
        applyScheme(scheme);
        QWidget editor;
        editor.setAutoFillBackground(true);
        QPalette palette = editor.palette();
        palette.setColor(QPalette::Window, ui::VarnelTheme::color(ui::NamedColor::VSurface));
        editor.setPalette(palette);
        auto *layout = new QVBoxLayout(&editor);
        layout->setContentsMargins(12, 12, 12, 12);
        auto *view = new FormulaTextView(note);
        view->setMinimumHeight(170);
        layout->addWidget(view);
        auto *formulaPalette = new FormulaPalette;
        formulaPalette->setGroup(FormulaPaletteGroup::Greek);
        layout->addWidget(formulaPalette);
        auto *preview = new AttributedTextView;
        const QFont body = ui::VarnelTheme::font(ui::TextStyle::Body, ui::FontDesign::Default);
        preview->setAttributed(
            MathTypesetter::attributedText(note, body, ui::VarnelTheme::color(ui::NamedColor::VInk)), body);
        layout->addWidget(preview);
        editor.resize(720, 470);
        editor.show();
        QApplication::processEvents();
        const QImage image = saveScreenshot(&editor, QStringLiteral("formula-editor"), scheme);
        // Pixel (3, 3) lies in the 12-pixel margin, where no child draws, so it shows the editor's
        // own background.
        EXPECT_EQ(image.pixelColor(3, 3).rgb(), ui::VarnelTheme::color(ui::NamedColor::VSurface, scheme).rgb());
        EXPECT_TRUE(MathTypesetter::containsFormula(note));
    }
}

TEST(FormulaPaletteRow, AClippedRowShowsWhereMoreButtonsLieAndScrollsThere)
{
    FormulaPalette palette;
    QWidget *back = palette.findChild<QWidget *>(QStringLiteral("formula-palette-scroll-back"));
    QWidget *forward = palette.findChild<QWidget *>(QStringLiteral("formula-palette-scroll-forward"));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(forward, nullptr);
    const auto lastButtonShown = [&] {
        QAbstractButton *last = palette.rowButtons().last();
        const QWidget *row = palette.findChild<QWidget *>(QStringLiteral("formula-palette-row"));
        // The button's rectangle in the row's coordinates. It must fit whole, so a half-clipped
        // button counts as not shown.
        const QRect inRow(last->mapTo(row, QPoint(0, 0)), last->size());
        return row->rect().contains(inRow);
    };

    // Wide enough for the whole row: no hint.
    palette.resize(1400, 120);
    palette.show();
    QApplication::processEvents();
    EXPECT_FALSE(back->isVisible());
    EXPECT_FALSE(forward->isVisible());
    EXPECT_TRUE(lastButtonShown());

    // Narrow: the forward chevron says more follows and goes there; then the back one shows.
    palette.resize(320, 120);
    QApplication::processEvents();
    EXPECT_FALSE(back->isVisible());
    ASSERT_TRUE(forward->isVisible());
    EXPECT_FALSE(lastButtonShown());
    // The limit of 20 clicks keeps the test from hanging if the chevron never hides; the checks
    // below then fail instead. Events are processed after each click so that the loop reads the
    // updated visibility.
    for (int click = 0; click < 20 && forward->isVisible(); ++click) {
        QTest::mouseClick(forward, Qt::LeftButton);
        QApplication::processEvents();
    }
    EXPECT_FALSE(forward->isVisible());
    EXPECT_TRUE(back->isVisible());
    EXPECT_TRUE(lastButtonShown());
    EXPECT_EQ(forward->accessibleName(), QStringLiteral("Show more formula buttons"));
}

} // namespace
