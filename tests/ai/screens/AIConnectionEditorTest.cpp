// The connection editor sheet and its preset picker, through their widgets, offscreen, with the AI
// services over a temporary folder.

#include "ai/screens/views/AIConnectionEditor.h"

#include "AIScreensFixture.h"
#include "ai/screens/views/AIConnectionsView.h"
#include "ai/screens/views/ConnectionForm.h"
#include "ai/screens/views/PresetPicker.h"
#include "ui/views/ClampedText.h"

#include <QAbstractButton>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>

using namespace aiscreens;
using ai::screens::AIConnectionEditor;
using ai::screens::AIConnectionEditorTarget;
using ai::screens::ConnectionForm;
using ai::screens::PresetPicker;

namespace {

// Presets of every tier, some spelled wrongly, in an order that interleaves the sections.
ai::AIProviderCatalogue mixedCatalogue()
{
    ai::AIProviderCatalogue catalogue;
    // Positions matter here: the notes set below address entries 1 and 5, the two presets of tier
    // "mandatory". The local presets stand at 0 and 7 with B before A, so a picker that sorted by
    // name would fail the order checks.
    catalogue.presets = {
        presetLike(
            QStringLiteral("ollama"), QStringLiteral("local-b"), QStringLiteral("Local B"), QStringLiteral("local")),
        presetLike(QStringLiteral("openai"), QStringLiteral("tested-a"), QStringLiteral("Tested A"),
            QStringLiteral("mandatory")),
        presetLike(QStringLiteral("openai"), QStringLiteral("capital"), QStringLiteral("Capital"),
            QStringLiteral("Mandatory")),
        presetLike(QStringLiteral("custom"), QStringLiteral("own"), QStringLiteral("Own"), QStringLiteral("custom")),
        presetLike(
            QStringLiteral("mistral"), QStringLiteral("more-a"), QStringLiteral("More A"), QStringLiteral("preset")),
        presetLike(QStringLiteral("anthropic"), QStringLiteral("tested-b"), QStringLiteral("Tested B"),
            QStringLiteral("mandatory")),
        presetLike(QStringLiteral("openai"), QStringLiteral("other"), QStringLiteral("Other"), QStringLiteral("beta")),
        presetLike(
            QStringLiteral("ollama"), QStringLiteral("local-a"), QStringLiteral("Local A"), QStringLiteral("local")),
    };
    // Entry 1 is tested-a. Its text has to overflow two lines, because the picker test checks for
    // exactly two visible lines and a closing ellipsis.
    catalogue.presets[1].notes = QStringLiteral(
        "A long note that goes on and on about the provider, its prices, its regions, its models and its many "
        "switches, far longer than two lines of a narrow sheet can hold without being cut short at the end.");
    // Entry 5 is tested-b. Clearing its notes makes it the counterpart of tested-a, the row that
    // must get no notes label.
    catalogue.presets[5].notes = std::nullopt;
    return catalogue;
}

// Gives the object names of the preset rows below a section, in the order findChildren walks the
// object tree. Comparing the result with a list therefore checks both which rows exist and their
// order.
QStringList rowNames(QWidget *section)
{
    QStringList names;
    for (QAbstractButton *row : section->findChildren<QAbstractButton *>()) {
        // The name filter keeps out buttons of the section that are not preset rows. The "-name"
        // and "-notes" texts share this prefix but are looked up as ClampedText, not as buttons.
        if (row->objectName().startsWith(QStringLiteral("ai-preset-")))
            names.append(row->objectName());
    }
    return names;
}

// The window has no parent, so the caller owns it; the tests put it in a unique_ptr at once. It is
// shown before a sheet is presented over it.
QWidget *presenterWindow()
{
    auto *window = new QWidget;
    window->resize(900, 800);
    window->show();
    return window;
}

} // namespace

// Compares each section's place, heading and rows with a fixed table, then checks that the two
// presets with unlisted tiers got no row, and last how a row draws its name and notes.
TEST(AIConnectionEditor, ThePickerListsFourSectionsByExactTierInCatalogueOrder)
{
    AIServicesFixture fixture(mixedCatalogue());
    // Declared after the fixture, so the window is destroyed first, while the services that the
    // sheet was given still exist.
    std::unique_ptr<QWidget> window(presenterWindow());
    // A QPointer rather than a plain pointer, because the sheet deletes itself once it is closed
    // and the pointer must then read as null.
    QPointer<AIConnectionEditor> editor
        = AIConnectionEditor::present(*fixture.services, AIConnectionEditorTarget::newConnection(), window.get());
    settle();
    auto *picker = qobject_cast<PresetPicker *>(editor->currentPage());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(child<ui::ClampedText>(picker, QStringLiteral("ai-preset-picker-title"))->text(),
        QStringLiteral("Choose a provider"));
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Choose a provider"));

    // The tier doubles as the suffix of the section's object name. Rows stand in catalogue order:
    // local-b (entry 0) comes before local-a (entry 7).
    const struct
    {
        const char *tier;
        const char *title;
        QStringList rows;
    } sections[] = {
        {"mandatory", "Tested providers", {QStringLiteral("ai-preset-tested-a"), QStringLiteral("ai-preset-tested-b")}},
        {"preset", "More providers", {QStringLiteral("ai-preset-more-a")}},
        {"local", "On your own computer", {QStringLiteral("ai-preset-local-b"), QStringLiteral("ai-preset-local-a")}},
        {"custom", "Custom endpoint", {QStringLiteral("ai-preset-own")}},
    };
    // Starts below zero so that a first section at y 0 still passes the strict comparison. From
    // then on each section must lie lower than the one before it.
    int previousY = -1;
    for (const auto &section : sections) {
        auto *widget = child<QWidget>(picker, QStringLiteral("ai-preset-section-") + QLatin1String(section.tier));
        ASSERT_NE(widget, nullptr) << section.tier;
        EXPECT_GT(widget->y(), previousY) << section.tier;
        previousY = widget->y();
        // The first text found in a section has to be its heading, so a text placed ahead of the
        // heading would break this check.
        EXPECT_EQ(widget->findChildren<ui::ClampedText *>().first()->text(), QLatin1String(section.title));
        EXPECT_EQ(rowNames(widget), section.rows) << section.tier;
    }
    // Tiers spelled any other way are offered nowhere.
    EXPECT_EQ(child<QWidget>(picker, QStringLiteral("ai-preset-capital")), nullptr);
    // This preset's tier is "beta", which has no section, while "capital" differs from a real tier
    // only in its first letter.
    EXPECT_EQ(child<QWidget>(picker, QStringLiteral("ai-preset-other")), nullptr);
    // Eight presets less the two without a section leave six rows: two tested, one more, two local
    // and one custom.
    EXPECT_EQ(picker->rows().size(), 6);

    // Name in the headline font; notes only where the preset has some, cut to two lines.
    auto *name = child<ui::ClampedText>(picker, QStringLiteral("ai-preset-tested-a-name"));
    EXPECT_EQ(name->font().pixelSize(), 17);
    EXPECT_EQ(name->font().weight(), QFont::DemiBold);
    auto *notes = child<ui::ClampedText>(picker, QStringLiteral("ai-preset-tested-a-notes"));
    // Stops the test here if the label is missing, since the lines below dereference it.
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->font().pixelSize(), 13);
    EXPECT_EQ(notes->color(), ui::NamedColor::VInkSecondary);
    EXPECT_EQ(notes->maximumLines(), 2);
    // Asks for the lines as they would break at a width of 260, so the result does not depend on
    // how wide the sheet happens to be.
    EXPECT_EQ(notes->visibleLines(260).size(), 2);
    EXPECT_TRUE(notes->visibleLines(260).last().endsWith(QChar(0x2026)));
    // Without notes there must be no label at all, not an empty one that could still take up room
    // in the row.
    EXPECT_EQ(child<QWidget>(picker, QStringLiteral("ai-preset-tested-b-notes")), nullptr);
    editor->reject();
}

TEST(AIConnectionEditor, AnEmptyCatalogueStillShowsTheFourSectionsAndCancel)
{
    // With no presets at all, the picker has sections but no rows, and the preset id requested
    // below cannot be found.
    AIServicesFixture fixture(ai::AIProviderCatalogue {});
    std::unique_ptr<QWidget> window(presenterWindow());
    // The target names a preset, which would normally open the form directly. Here the lookup
    // fails, so the picker has to appear instead of a form without a preset.
    QPointer<AIConnectionEditor> editor = AIConnectionEditor::present(
        *fixture.services, AIConnectionEditorTarget::newConnection(QStringLiteral("openai")), window.get());
    settle();
    auto *picker = qobject_cast<PresetPicker *>(editor->currentPage());
    ASSERT_NE(picker, nullptr) << "an unknown preset id falls back to the picker";
    EXPECT_TRUE(picker->rows().isEmpty());
    // Walks the picker's own list of sections, so a section added there is checked here without a
    // change to this test.
    for (const auto &section : PresetPicker::sections())
        EXPECT_NE(child<QWidget>(picker, QStringLiteral("ai-preset-section-") + section.tier), nullptr);
    child<QPushButton>(picker, QStringLiteral("ai-preset-picker-cancel"))->click();
    // The sheet is not gone as soon as click() returns. The wait runs the event loop until the
    // deletion has happened and the QPointer is null.
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); }));
}

// Choosing a row pushes the form on that row's unsaved draft; Back drops it again; the form's
// finish and the picker's Cancel close the whole sheet. Nothing is stored on the way.
TEST(AIConnectionEditor, ChoosingARowPushesTheFormAndEveryWayOutClosesTheSheet)
{
    AIServicesFixture fixture;
    std::unique_ptr<QWidget> window(presenterWindow());
    QPointer<AIConnectionEditor> editor
        = AIConnectionEditor::present(*fixture.services, AIConnectionEditorTarget::newConnection(), window.get());
    settle();
    EXPECT_TRUE(editor->isVisible());
    // Window modality blocks the presenting window and its ancestors but leaves other windows of
    // the application usable.
    EXPECT_EQ(editor->windowModality(), Qt::WindowModal);
    auto *picker = qobject_cast<PresetPicker *>(editor->currentPage());
    ASSERT_NE(picker, nullptr);
    // A row's object name is "ai-preset-" followed by the preset id, so this click chooses the
    // preset "anthropic".
    child<QAbstractButton>(picker, QStringLiteral("ai-preset-anthropic"))->click();
    settle();
    auto *form = qobject_cast<ConnectionForm *>(editor->currentPage());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->objectName(), QStringLiteral("ai-connection-form"));
    EXPECT_TRUE(form->isNew());
    EXPECT_EQ(form->draft().presetID, QStringLiteral("anthropic"));
    EXPECT_EQ(form->draft().baseURL, QUrl(QStringLiteral("https://api.anthropic.com")));
    // The sheet takes its title from the page it shows, so the title has changed from the picker's
    // to the form's.
    EXPECT_EQ(editor->windowTitle(), form->title());

    // Back: the picker again, the form and its draft gone, nothing saved.
    const QPointer<ConnectionForm> dropped(form);
    // Emits the form's signal directly instead of pressing a button, so what is tested is how the
    // sheet responds to it.
    Q_EMIT form->backRequested();
    EXPECT_TRUE(QTest::qWaitFor([&] { return dropped.isNull(); }));
    // It must be the same picker object, not a rebuilt one; the test goes on using this pointer
    // for the next choice.
    EXPECT_EQ(editor->currentPage(), picker);
    // One page left means the form was taken off the stack and not merely hidden behind the
    // picker.
    EXPECT_EQ(editor->pages()->count(), 1);
    EXPECT_TRUE(fixture.store().connections().isEmpty());

    // A form's finish closes the whole sheet, picker included.
    child<QAbstractButton>(picker, QStringLiteral("ai-preset-openai"))->click();
    settle();
    form = qobject_cast<ConnectionForm *>(editor->currentPage());
    ASSERT_NE(form, nullptr);
    // The signal is emitted without any save before it, so closing the sheet must not store the
    // draft by itself.
    Q_EMIT form->finished();
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); }));
    EXPECT_TRUE(fixture.store().connections().isEmpty());
}

// The rows are reached with Tab and the arrow keys and chosen with Return; Escape cancels.
TEST(AIConnectionEditor, ThePickerWorksFromTheKeyboard)
{
    AIServicesFixture fixture;
    std::unique_ptr<QWidget> window(presenterWindow());
    QPointer<AIConnectionEditor> editor
        = AIConnectionEditor::present(*fixture.services, AIConnectionEditorTarget::newConnection(), window.get());
    // Keyboard focus needs an active window: without one, QApplication::focusWidget() could be
    // null and the key presses below would have no receiver.
    QApplication::setActiveWindow(editor);
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    auto *picker = qobject_cast<PresetPicker *>(editor->currentPage());
    ASSERT_NE(picker, nullptr);
    // The arrow keys below go as far as row 2, so at least three rows are needed.
    ASSERT_GE(picker->rows().size(), 3);
    auto *cancel = child<QPushButton>(picker, QStringLiteral("ai-preset-picker-cancel"));
    // Gives the Tab press a known starting point: from Cancel the focus chain must lead to the
    // first row.
    cancel->setFocus(Qt::TabFocusReason);
    // Keys go to whatever has the focus at that moment, as they would for a user, so the widget is
    // asked for again before each press.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), picker->rows().at(0))
        << QApplication::focusWidget()->metaObject()->className() << " "
        << QApplication::focusWidget()->objectName().toStdString();
    // From row 0 the presses lead to rows 1, 2 and back to 1. Both directions are covered, and the
    // end row differs from the start.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), picker->rows().at(1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    auto *form = qobject_cast<ConnectionForm *>(editor->currentPage());
    ASSERT_NE(form, nullptr);
    // Compares the draft's preset with the focused row, which proves that Return chose that row
    // and not the first one.
    EXPECT_EQ(QStringLiteral("ai-preset-") + form->draft().presetID, picker->rows().at(1)->objectName());
    // Escape is pressed while the form is showing, and it has to close the whole sheet instead of
    // going back to the picker.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); }));
}

// Opens one sheet after another through the same QPointer. Each is closed and waited for before
// the next, so a null pointer always speaks of the sheet just closed.
TEST(AIConnectionEditor, EachTargetOpensItsPage)
{
    AIServicesFixture fixture;
    std::unique_ptr<QWidget> window(presenterWindow());
    // Held by value, so its id and fields can still be used after the connection is removed from
    // the store further down.
    const ai::AIConnection stored = fixture.save(QStringLiteral("Work"));

    // A known preset id opens the form at once.
    QPointer<AIConnectionEditor> editor = AIConnectionEditor::present(
        *fixture.services, AIConnectionEditorTarget::newConnection(QStringLiteral("gemini")), window.get());
    // There is no settle() in between: the page must already be in place when present() returns.
    auto *form = qobject_cast<ConnectionForm *>(editor->currentPage());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isNew());
    EXPECT_EQ(form->draft().presetID, QStringLiteral("gemini"));
    editor->reject();
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); }));

    // A stored id opens the form on a copy, not new.
    editor = AIConnectionEditor::present(*fixture.services, AIConnectionEditorTarget::edit(stored.id), window.get());
    form = qobject_cast<ConnectionForm *>(editor->currentPage());
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->isNew());
    // Compares the whole connection, so opening the editor must not alter any compared field of
    // the draft.
    EXPECT_EQ(form->draft(), stored);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Work"));
    editor->reject();
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); }));

    // A deleted id: the text alone.
    ASSERT_TRUE(fixture.store().remove(stored.id).ok());
    editor = AIConnectionEditor::present(*fixture.services, AIConnectionEditorTarget::edit(stored.id), window.get());
    auto *missing = child<ui::ClampedText>(editor, QStringLiteral("ai-connection-missing"));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->text(), QStringLiteral("This connection no longer exists."));
    EXPECT_EQ(child<ConnectionForm>(editor, QStringLiteral("ai-connection-form")), nullptr);
    // This page has no push button, so the sheet is closed through reject() below.
    EXPECT_TRUE(editor->findChildren<QPushButton *>().isEmpty());
    editor->reject();
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); }));

    // The list with "Done".
    editor = AIConnectionEditor::present(*fixture.services, AIConnectionEditorTarget::list(), window.get());
    EXPECT_NE(child<ai::screens::AIConnectionsView>(editor, QStringLiteral("ai-connections-view")), nullptr);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("AI Connections"));
    auto *done = child<QPushButton>(editor, QStringLiteral("ai-connection-editor-list-done"));
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->text(), QStringLiteral("&Done"));
    // In a dialog, an auto-default button can be triggered by Return. Here Return belongs to the
    // list, where it opens the current row.
    EXPECT_FALSE(done->autoDefault());
    done->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); }));
}

TEST(AIConnectionEditor, ScreenshotsOfThePickerAndTheMissingConnection)
{
    AIServicesFixture fixture(mixedCatalogue());
    std::unique_ptr<QWidget> window(presenterWindow());
    // The widths stand for a roomy and a narrow sheet. The limit of 500 below only picks the word
    // in the file name: 620 gives "wide", 380 gives "narrow".
    for (const int width : {620, 380}) {
        const QString size = width > 500 ? QStringLiteral("wide") : QStringLiteral("narrow");
        QPointer<AIConnectionEditor> editor
            = AIConnectionEditor::present(*fixture.services, AIConnectionEditorTarget::newConnection(), window.get());
        editor->resize(width, 720);
        for (const ui::ColorScheme scheme : {ui::ColorScheme::Light, ui::ColorScheme::Dark}) {
            // The scheme changes while the sheet is open, so the widgets already built have to
            // pick up the new colours.
            applyScheme(scheme);
            saveScreenshot(editor, QStringLiteral("ai-preset-picker-") + size, scheme);
            // Display name and notes read at 4.5:1 on their row.
            auto *row = child<QWidget>(editor, QStringLiteral("ai-preset-tested-a"));
            const QColor surface = ui::VarnelTheme::color(ui::NamedColor::VSurface, scheme);
            for (const char *part : {"-name", "-notes"}) {
                auto *text = child<QWidget>(row, row->objectName() + QLatin1String(part));
                // Measures the contrast from the pixels of the grabbed text, whereas the checks
                // after this loop compare the theme's colours with each other. A label painted in
                // the wrong colour would show up only here.
                EXPECT_GE(drawnContrast(text->grab().toImage(), surface), 4.5) << part << int(scheme);
            }
            EXPECT_GE(contrastRatio(ui::VarnelTheme::color(ui::NamedColor::VInkSecondary, scheme), surface), 4.5);
            EXPECT_GE(contrastRatio(ui::VarnelTheme::color(ui::NamedColor::VAccentText, scheme),
                          ui::VarnelTheme::color(ui::NamedColor::VSurface, scheme)),
                4.5);
        }
        // The scheme outlives the sheet, so it is put back to light for the next width and for
        // later tests.
        applyScheme(ui::ColorScheme::Light);
        editor->reject();
        EXPECT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); }));
    }
    // Gives the list a row to draw in its screenshot.
    fixture.save(QStringLiteral("Listed connection"));
    QPointer<AIConnectionEditor> list
        = AIConnectionEditor::present(*fixture.services, AIConnectionEditorTarget::list(), window.get());
    list->resize(620, 520);
    for (const ui::ColorScheme scheme : {ui::ColorScheme::Light, ui::ColorScheme::Dark}) {
        applyScheme(scheme);
        saveScreenshot(list, QStringLiteral("ai-connection-editor-list"), scheme);
        EXPECT_GE(
            drawnContrast(child<QWidget>(list, QStringLiteral("ai-connection-editor-list-done"))->grab().toImage(),
                ui::VarnelTheme::color(ui::NamedColor::VSurface, scheme)),
            4.5);
    }
    applyScheme(ui::ColorScheme::Light);
    list->reject();
    // A freshly made id matches no stored connection, which leads to the same page as a deleted
    // one.
    QPointer<AIConnectionEditor> missing = AIConnectionEditor::present(
        *fixture.services, AIConnectionEditorTarget::edit(QUuid::createUuid()), window.get());
    for (const ui::ColorScheme scheme : {ui::ColorScheme::Light, ui::ColorScheme::Dark}) {
        applyScheme(scheme);
        const QImage image = saveScreenshot(missing, QStringLiteral("ai-connection-missing"), scheme);
        // This text is measured against the canvas colour, unlike the picker's rows and the "Done"
        // button, which are measured against the surface colour.
        EXPECT_GE(drawnContrast(child<QWidget>(missing, QStringLiteral("ai-connection-missing"))->grab().toImage(),
                      ui::VarnelTheme::color(ui::NamedColor::VCanvas, scheme)),
            4.5);
    }
    applyScheme(ui::ColorScheme::Light);
    missing->reject();
}
