// The source tray and what stands behind it: the sources the next question carries, the tray's two
// actions, the token estimate over a real PDF's text layer, the chips and their buttons, and the
// paste-code sheet.

#include "ai/panel/SourceTray.h"

#include "PanelPartsFixture.h"
#include "ai/grounding/SourceExtractor.h"
#include "ai/grounding/TokenEstimate.h"
#include "ai/panel/PanelButton.h"
#include "ai/panel/PasteCodeSheet.h"
#include "ai/panel/SegmentedPicker.h"
#include "ai/panel/SourceChip.h"
#include "ai/panel/TraySources.h"
#include "learning/LearningStore.h"
#include "study/viewer/AIStudyContext.h"
#include "support/Await.h"
#include "support/TestPdf.h"
#include "ui/views/ClampedText.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using ai::grounding::SourceAttachment;
using ai::panel::PageTexts;
using ai::panel::TraySources;
using namespace panelparts;

// The leading page is the pin if there is one, otherwise the viewer's page while following is on;
// the extras come after it. A pin of 9 with the viewer on 3 gives page 9, even with following off.
// With neither, or when the study item is not a PDF, only the extras remain, so the range 4 to 6
// stands alone.
TEST(TraySources, ThePinnedOrViewedPageLeadsOnlyForAPdf)
{
    const SourceAttachment range = SourceAttachment::pageRange(4, 6);
    const struct
    {
        const char *name;
        bool follows;
        // Both are optional: an empty pinned means no pin, and an empty viewer means the viewer
        // has no page to report, which leaves nothing to follow.
        std::optional<qint64> pinned, viewer;
        bool pdf;
        QList<SourceAttachment> expected;
    } cases[] = {
        {"follows the viewer", true, std::nullopt, 3, true, {SourceAttachment::currentPage(3), range}},
        {"pinned beats the viewer", true, 9, 3, true, {SourceAttachment::currentPage(9), range}},
        {"pinned while not following", false, 9, 3, true, {SourceAttachment::currentPage(9), range}},
        {"neither", false, std::nullopt, 3, true, {range}},
        {"no page known", true, std::nullopt, std::nullopt, true, {range}},
        {"not a PDF", true, 9, 3, false, {range}},
    };
    for (const auto &c : cases) {
        TraySources sources {c.follows, c.pinned, {range}};
        EXPECT_EQ(sources.currentAttachments(c.viewer, c.pdf), c.expected) << c.name;
    }
}

// The page chip and the extras are removed by different routes: the page is derived from the pin
// and the follow flag, so those must be cleared, while extras are taken out of a list.
TEST(TraySources, RemovingThePageDropsThePinAndOtherChipsLeaveByTheirId)
{
    const SourceAttachment codeA
        = SourceAttachment::code(QStringLiteral("A"), QStringLiteral("R"), QStringLiteral("x"));
    // Shares the id "A" with the snippet above but differs in language and text, so the test can
    // tell matching by id from matching by full equality.
    const SourceAttachment codeA2
        = SourceAttachment::code(QStringLiteral("A"), QStringLiteral("Python"), QStringLiteral("y"));
    const SourceAttachment codeB
        = SourceAttachment::code(QStringLiteral("B"), QStringLiteral("R"), QStringLiteral("x"));
    TraySources sources {true, 5, {codeA, SourceAttachment::note(), codeA2, codeB}};

    // Dropping the pin alone would not be enough: with following still on, the viewer's page 7
    // would take its place in the next call. Both are cleared, so only the four extras are left.
    sources.removeAttachment(SourceAttachment::currentPage(5));
    EXPECT_FALSE(sources.followsPage);
    EXPECT_FALSE(sources.pinnedPage);
    EXPECT_EQ(sources.currentAttachments(7, true).size(), 4);

    // One removal takes out both snippets with id "A". The snippet "B" stays although its language
    // and text equal those of the removed one.
    sources.removeAttachment(codeA);
    EXPECT_EQ(sources.extras, QList<SourceAttachment>({SourceAttachment::note(), codeB}));

    // With no pin set and no page to pin, the toggle has nothing to do.
    sources.togglePinnedPage(std::nullopt);
    EXPECT_FALSE(sources.pinnedPage);
    // Pinning does not switch following back on, so after a later unpin the viewer's page stays
    // out.
    sources.togglePinnedPage(7);
    EXPECT_EQ(sources.pinnedPage, 7);
    EXPECT_FALSE(sources.followsPage);
    // A toggle while a pin exists releases it, whichever page is passed: 8 does not replace 7.
    sources.togglePinnedPage(8);
    EXPECT_FALSE(sources.pinnedPage);
}

namespace {

// A three-page PDF on disk, open in a study context whose extractor reads its text layer.
struct OpenPdf
{
    OpenPdf()
    {
        const QString path = folder.filePath(QStringLiteral("deck.pdf"));
        EXPECT_TRUE(test::TestPdf::write(path, 3));
        catalogue::LernitComponent component;
        component.id = 7;
        component.type = QStringLiteral("pdf");
        study::ComponentStudyContext lernit;
        lernit.lernitID = 120;
        context = std::make_unique<study::AIStudyContext>(lernit, component);
        const QString caches = folder.filePath(QStringLiteral("caches"));
        // The factory is set before the document, so it is in place whenever the context comes to
        // build an extractor. The lambda takes the cache path by value because it outlives this
        // constructor.
        context->setExtractorFactory([caches](std::shared_ptr<QPdfDocument> document, QString key) {
            return std::static_pointer_cast<study::DocumentExtractor>(
                ai::grounding::SourceExtractor::create(std::move(document), std::move(key), nullptr, caches));
        });
        auto document = std::make_shared<QPdfDocument>();
        document->load(path);
        context->setDocument(document, QStringLiteral("00112233445566778899aabbccddeeff"));
    }

    // Gives the tests their expected numbers from the same text layer and estimator, so no count
    // is hard-coded. The cast is needed because the context hands out the base extractor type.
    // Pages count from 1, and the page must exist, since the result of extract is dereferenced
    // directly.
    qint64 pageTokens(int page) const
    {
        auto extractor = std::dynamic_pointer_cast<ai::grounding::SourceExtractor>(context->extractor());
        return ai::grounding::estimateTokens(extractor->extract(page)->text);
    }

    // Declared before the context so that it is destroyed after it: the PDF and the cache folder
    // stay on disk as long as the context lives.
    QTemporaryDir folder;
    std::unique_ptr<study::AIStudyContext> context;
};

} // namespace

// The price list behind the estimate: a page costs its text plus 30, a page image a flat 1000, a
// note or snippet its text alone, and the other kinds nothing.
TEST(TraySources, EstimatesCountPageTextNoteCodeAndImages)
{
    OpenPdf pdf;
    const PageTexts pages = PageTexts::of(*pdf.context);
    ASSERT_EQ(pages.count, 3);
    const qint64 p1 = pdf.pageTokens(1);
    const qint64 p2 = pdf.pageTokens(2);
    const qint64 p3 = pdf.pageTokens(3);
    // If the text layer gave nothing, the sums below would be compared with overheads only and
    // could pass without any page being read.
    ASSERT_GT(p1, 0);
    // Mixes Latin and Chinese characters, so the note's weight is not that of plain ASCII.
    const QString note = QStringLiteral("Merge sort is stable. \u5f52\u5e76");
    const auto noteText = [&note] { return note; };
    const QString code = QStringLiteral("  print(sorted(xs))\n");

    const struct
    {
        const char *name;
        QList<SourceAttachment> attachments;
        // Overhead follows the pages asked for, text only those that exist. Range 3 to 5 in a
        // three-page file costs p3 + 3 * 30 = p3 + 90, while the reversed range 3 to 1 holds no
        // page and costs 0.
        qint64 expected;
    } cases[] = {
        {"nothing", {}, 0},
        {"current page", {SourceAttachment::currentPage(2)}, p2 + 30},
        {"range", {SourceAttachment::pageRange(1, 3)}, p1 + p2 + p3 + 90},
        {"reversed range", {SourceAttachment::pageRange(3, 1)}, 0},
        {"range past the end", {SourceAttachment::pageRange(3, 5)}, p3 + 90},
        {"page image", {SourceAttachment::pageImage(2)}, 1000},
        {"code", {SourceAttachment::code(QStringLiteral("s"), QStringLiteral("R"), code)},
            ai::grounding::estimateTokens(code)},
        {"note", {SourceAttachment::note()}, ai::grounding::estimateTokens(note)},
        {"free of charge",
            {SourceAttachment::selection(QStringLiteral("long passage"), 1), SourceAttachment::wholeDeck(),
                SourceAttachment::lernitDescription(), SourceAttachment::autoSelectPages()},
            0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ai::panel::estimatedTokens(c.attachments, pages, noteText), c.expected) << c.name;

    // A page the document does not have weighs its overhead alone; without a PDF, pages are empty.
    EXPECT_EQ(ai::panel::estimatedTokens({SourceAttachment::currentPage(40)}, pages, noteText), 30);
    EXPECT_EQ(ai::panel::estimatedTokens({SourceAttachment::currentPage(2)}, PageTexts {}, noteText), 30);
    // A range to page 10^12 is counted, not walked.
    EXPECT_EQ(ai::panel::estimatedTokens({SourceAttachment::pageRange(1, 1'000'000'000'000)}, pages, noteText),
        p1 + p2 + p3 + 30 * 1'000'000'000'000);
    // This range spans 2^64 pages, more than a qint64 can count. Only the sign is checked: the
    // estimate must not wrap round to zero or a negative number.
    EXPECT_GT(ai::panel::estimatedTokens(
                  {SourceAttachment::pageRange(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max())},
                  pages, noteText),
        0);
}

TEST(SourceTray, WithoutSourcesItSaysAnswersUseGeneralKnowledge)
{
    auto *tray = new ai::panel::SourceTray;
    Host host(tray, 440);
    EXPECT_TRUE(host.shows(QStringLiteral("ai-tray-empty")));
    EXPECT_EQ(host.find<ui::ClampedText>(QStringLiteral("ai-tray-empty"))->text(),
        QStringLiteral("No course material attached \u2014 answers use general model knowledge."));
    EXPECT_EQ(host.find<ui::ClampedText>(QStringLiteral("ai-tray-title"))->text(), QStringLiteral("Using:"));
    EXPECT_FALSE(host.shows(QStringLiteral("ai-tray-estimate")));
}

TEST(SourceTray, TheEstimateShowsFromOneTokenAndIsReadAsAWholeNumber)
{
    auto *tray = new ai::panel::SourceTray;
    Host host(tray, 440);
    // The third argument says whether the page is pinned, the last is the token estimate. The
    // label shortens 1000 to 1.0k, while the accessible name keeps the plain number for screen
    // readers.
    tray->setSources({SourceAttachment::pageImage(4)}, true, false, 1000);
    EXPECT_FALSE(host.shows(QStringLiteral("ai-tray-empty")));
    auto *estimate = host.find<ui::ClampedText>(QStringLiteral("ai-tray-estimate"));
    EXPECT_TRUE(host.shows(QStringLiteral("ai-tray-estimate")));
    EXPECT_EQ(estimate->text(), QStringLiteral("\u2248 1.0k"));
    EXPECT_EQ(estimate->accessibleName(), QStringLiteral("About 1000 tokens"));

    // Both sources weigh nothing, so the chips appear but the estimate is hidden at 0 instead of
    // showing a zero.
    tray->setSources(
        {SourceAttachment::selection(QStringLiteral("x"), 2), SourceAttachment::wholeDeck()}, true, false, 0);
    EXPECT_TRUE(host.shows(QStringLiteral("ai-tray-selection-2")));
    EXPECT_TRUE(host.shows(QStringLiteral("ai-tray-deck")));
    EXPECT_FALSE(host.shows(QStringLiteral("ai-tray-estimate")));
}

// The tray shows the state it is given and reports clicks through signals; the owner is expected
// to answer with another setSources call.
TEST(SourceTray, OnlyTheCurrentPageChipHasAPinAndChipsReportTheirButtons)
{
    auto *tray = new ai::panel::SourceTray;
    Host host(tray, 440);
    const SourceAttachment code
        = SourceAttachment::code(QStringLiteral("S1"), QStringLiteral("R"), QStringLiteral("x"));
    tray->setSources({SourceAttachment::currentPage(3), code}, true, true, 120);
    ASSERT_EQ(tray->chips().size(), 2);
    // Chips stand in the order of the sources passed in, so index 0 is the page and index 1 the
    // snippet.
    ai::panel::SourceChip *page = tray->chips()[0];
    ai::panel::SourceChip *snippet = tray->chips()[1];
    EXPECT_EQ(page->objectName(), QStringLiteral("ai-tray-page-3"));
    EXPECT_EQ(snippet->objectName(), QStringLiteral("ai-tray-code-S1"));
    ASSERT_NE(page->pinButton(), nullptr);
    EXPECT_EQ(snippet->pinButton(), nullptr);
    EXPECT_EQ(page->pinButton()->symbol(), QStringLiteral("pin.fill"));
    EXPECT_EQ(page->pinButton()->accessibleName(), QStringLiteral("Unpin page"));
    EXPECT_EQ(snippet->removeButton()->accessibleName(), QStringLiteral("Remove R snippet"));

    QSignalSpy pins(tray, &ai::panel::SourceTray::pinToggled);
    QSignalSpy removals(tray, &ai::panel::SourceTray::removeRequested);
    QTest::mouseClick(page->pinButton(), Qt::LeftButton);
    EXPECT_EQ(pins.count(), 1);
    // The remove button has to work from the keyboard too, so this removal uses focus and Return
    // instead of the mouse.
    snippet->removeButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(snippet->removeButton(), Qt::Key_Return);
    ASSERT_EQ(removals.count(), 1);
    // The signal carries the whole attachment, not just its id, so the receiver can pass it
    // straight to removeAttachment.
    EXPECT_EQ(removals.at(0).at(0).value<SourceAttachment>(), code);

    // The chip is fetched from the tray again below, because pointers taken before setSources may
    // no longer be valid.
    tray->setSources({SourceAttachment::currentPage(3)}, true, false, 40);
    EXPECT_EQ(tray->chips()[0]->pinButton()->symbol(), QStringLiteral("pin"));
    EXPECT_EQ(tray->chips()[0]->pinButton()->accessibleName(), QStringLiteral("Pin this page"));
}

namespace {

// Opens a paste sheet over a visible parent window, as the tests below need it, and watches for
// the sheet's own destruction.
struct Sheet
{
    Sheet() : presenter(new QWidget), sheet(new ai::panel::PasteCodeSheet(presenter.get()))
    {
        presenter->resize(600, 600);
        presenter->show();
        sheet->open();
        settle();
    }

    QPushButton *confirm() const { return sheet->findChild<QPushButton *>(QStringLiteral("ai-paste-confirm")); }
    QCheckBox *toggle() const { return sheet->findChild<QCheckBox *>(QStringLiteral("ai-paste-is-error")); }

    // Must stay declared before the sheet: members are initialised in declaration order, and the
    // sheet's initialiser uses this pointer.
    std::unique_ptr<QWidget> presenter;
    // A QPointer turns null when its object is destroyed, which is how the tests see that the
    // sheet has gone after closing. Check it before using the sheet again.
    QPointer<ai::panel::PasteCodeSheet> sheet;
};

} // namespace

// Blankness is judged on the text without its white space, but the signal delivers the text
// exactly as typed. The error checkbox changes the button's title and never its enabled state
// here.
TEST(PasteCodeSheet, BlankTextKeepsBothTitlesOffAndTheTextGoesUntrimmed)
{
    Sheet s;
    EXPECT_EQ(s.sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(s.confirm()->text(), QStringLiteral("Attach"));
    EXPECT_FALSE(s.confirm()->isEnabled());
    s.sheet->editor()->setPlainText(QStringLiteral(" \n\t\n  "));
    EXPECT_FALSE(s.confirm()->isEnabled());
    s.toggle()->setChecked(true);
    EXPECT_EQ(s.confirm()->text(), QStringLiteral("Explain error"));
    EXPECT_FALSE(s.confirm()->isEnabled());

    s.sheet->editor()->setPlainText(QStringLiteral("\n  Error in x: object not found  \n"));
    EXPECT_TRUE(s.confirm()->isEnabled());
    auto *language = s.sheet->findChild<ai::panel::SegmentedPicker *>(QStringLiteral("ai-paste-language"));
    EXPECT_EQ(
        language->options(), QStringList({QStringLiteral("R"), QStringLiteral("Python"), QStringLiteral("Other")}));
    EXPECT_EQ(language->current(), 0);
    // Option names count from 0, like current(), so option-1 is Python, the second entry.
    QTest::mouseClick(language->findChild<QAbstractButton *>(QStringLiteral("option-1")), Qt::LeftButton);
    QSignalSpy added(s.sheet.data(), &ai::panel::PasteCodeSheet::added);
    QTest::mouseClick(s.confirm(), Qt::LeftButton);
    ASSERT_EQ(added.count(), 1);
    // The signal's arguments are the language label, the text and the is-error flag, in that
    // order.
    EXPECT_EQ(added.at(0).at(0).toString(), QStringLiteral("Python"));
    EXPECT_EQ(added.at(0).at(1).toString(), QStringLiteral("\n  Error in x: object not found  \n"));
    EXPECT_TRUE(added.at(0).at(2).toBool());
    settle();
    EXPECT_TRUE(s.sheet.isNull());
}

// Both ways out must close the sheet without a signal. Escape is sent to the editor, where the
// focus would be, so it has to get past the text field to the sheet.
TEST(PasteCodeSheet, EscapeAndCancelAddNothing)
{
    for (const bool escape : {true, false}) {
        Sheet s;
        s.sheet->editor()->setPlainText(QStringLiteral("x <- 1"));
        QSignalSpy added(s.sheet.data(), &ai::panel::PasteCodeSheet::added);
        if (escape)
            QTest::keyClick(s.sheet->editor(), Qt::Key_Escape);
        else
            QTest::mouseClick(s.sheet->findChild<QPushButton *>(QStringLiteral("ai-paste-cancel")), Qt::LeftButton);
        settle();
        // The spy keeps its own record, so it can still be read after the sheet is destroyed.
        EXPECT_EQ(added.count(), 0);
        EXPECT_TRUE(s.sheet.isNull()) << escape;
    }
}

TEST(PasteCodeSheet, AFiveMegabytePasteIsTakenWhole)
{
    Sheet s;
    QString log;
    // The spare 100 characters cover the loop's overshoot, less than one line, and the four
    // characters prepended afterwards.
    log.reserve(5 * 1024 * 1024 + 100);
    const QString line
        = QStringLiteral("    at Module._compile (internal/modules/cjs/loader.js:1063:30) \u2014 frame\n");
    while (log.size() < 5 * 1024 * 1024)
        log += line;
    log.prepend(QStringLiteral("   \n"));
    s.sheet->editor()->setFocus();
    // Inserting at the cursor, as a paste does, leaves the cursor behind the text, so the
    // character typed next lands at the end.
    s.sheet->editor()->insertPlainText(log);
    EXPECT_TRUE(s.confirm()->isEnabled());
    // Typing into it still works as usual.
    QTest::keyClicks(s.sheet->editor(), QStringLiteral("!"));
    QSignalSpy added(s.sheet.data(), &ai::panel::PasteCodeSheet::added);
    QTest::mouseClick(s.confirm(), Qt::LeftButton);
    ASSERT_EQ(added.count(), 1);
    // The extra one is the typed exclamation mark; a paste cut short or trimmed would give a
    // smaller size.
    EXPECT_EQ(added.at(0).at(1).toString().size(), log.size() + 1);
    EXPECT_TRUE(added.at(0).at(1).toString().startsWith(QStringLiteral("   \n    at Module")));
}

// The removal signal is handled synchronously, so setSources drops the chip while its button is
// still processing the click. Destroying the chip right there would return into a deleted object;
// its end has to wait until the click has unwound.
TEST(SourceTray, AChipMayBeRemovedFromInsideItsOwnClick)
{
    auto *tray = new ai::panel::SourceTray;
    Host host(tray, 440);
    QList<SourceAttachment> sources {SourceAttachment::note(), SourceAttachment::wholeDeck()};
    tray->setSources(sources, true, false, 12);
    // The panel answers at once with the new list, while the button's click is still on the stack.
    QObject::connect(tray, &ai::panel::SourceTray::removeRequested, tray, [&](const SourceAttachment &gone) {
        sources.removeAll(gone);
        tray->setSources(sources, true, false, 0);
    });
    QTest::mouseClick(tray->chips()[0]->removeButton(), Qt::LeftButton);
    // The checks come after pending events have run, when the click is over and the tray has
    // settled on the new list.
    settle();
    EXPECT_EQ(sources, QList<SourceAttachment>({SourceAttachment::wholeDeck()}));
    EXPECT_FALSE(host.shows(QStringLiteral("ai-tray-note")));
    EXPECT_TRUE(host.shows(QStringLiteral("ai-tray-deck")));
}

TEST(TraySources, TheNoteIsTheStudiedLernitsTypedNoteFromTheLearningStore)
{
    QTemporaryDir base;
    learning::LearningStore store(base.path());
    ::test::await(store.whenLoaded());
    study::ComponentStudyContext lernit;
    lernit.lernitID = 120;
    catalogue::LernitComponent component;
    component.id = 7;
    component.type = QStringLiteral("pdf");
    const study::AIStudyContext study(lernit, component);
    // No record yet: the empty note, which costs nothing.
    EXPECT_EQ(ai::panel::typedNoteOf(study, store), QString());

    // The outer spaces and the newline must survive saving and loading, since they count towards
    // the estimate as well.
    const QString note = QStringLiteral("  Heaps: parent \u2264 children.\n");
    ASSERT_TRUE(::test::await(store.saveNote(120, note, std::nullopt)).ok());
    // A second note, saved later under another id, shows that the lookup goes by the studied id
    // 120 and does not take the latest note.
    ASSERT_TRUE(::test::await(store.saveNote(121, QStringLiteral("another Lernit"), std::nullopt)).ok());
    EXPECT_EQ(ai::panel::typedNoteOf(study, store), note);
    // The note is supplied through a callback, so the estimate reads the store's current text. No
    // pages are needed for it, hence the empty PageTexts.
    EXPECT_EQ(ai::panel::estimatedTokens(
                  {SourceAttachment::note()}, PageTexts {}, [&] { return ai::panel::typedNoteOf(study, store); }),
        ai::grounding::estimateTokens(note));
}
