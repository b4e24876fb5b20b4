// The Library's sections over real stores: the section picker and a section asked for by another
// screen, each section's rows and empty panel, Lernit resolution, long lists, widths and
// screenshots.

#include "LibraryFixture.h"

namespace {

using learner::LibraryModel;
using learner::LibraryView;
using librarytest::LibraryViewTest;
using Section = ui::AppRouter::LibrarySection;

// The requested section has two ways in: one left in the router before the view exists, which is
// read while the view is built, and one set while the view is on screen. Between them the mouse,
// the keyboard and a rebuild are tried, so that a request which was not cleared would show itself
// by overriding a later choice.
TEST_F(LibraryViewTest, APendingSectionIsTakenOnceAndThePickerThenDecides)
{
    // This must come before makeView: the request is waiting when the view is made, as when
    // another screen sends the learner here.
    router.setPendingLibrarySection(Section::Notes);
    LibraryView *view = makeView();
    EXPECT_EQ(view->selectedSection(), Section::Notes);
    // Taking the request empties it. If Notes stayed in the router, the next rebuild could jump
    // back there.
    EXPECT_EQ(router.pendingLibrarySection(), std::nullopt);
    EXPECT_EQ(child<ui::ClampedText>(view, "library-title")->text(), QStringLiteral("Notes"));

    QTest::mouseClick(child<QAbstractButton>(view, "library-section-files"), Qt::LeftButton);
    settle();
    EXPECT_EQ(view->selectedSection(), Section::Files);
    // The keyboard: Left moves to the section before, Return chooses the focused one.
    auto *files = child<QAbstractButton>(view, "library-section-files");
    // The button needs the focus first, because Left moves relative to the focused section: from
    // Files to Details.
    files->setFocus(Qt::TabFocusReason);
    QTest::keyClick(files, Qt::Key_Left);
    EXPECT_EQ(view->selectedSection(), Section::Details);
    // The key is sent to the Files button itself, although Left has just selected Details, so
    // choosing Files again is the expected result.
    QTest::keyClick(files, Qt::Key_Return);
    EXPECT_EQ(view->selectedSection(), Section::Files);
    // A rebuild reads the router again. Since the request was used up, the learner's own choice of
    // Files has to survive it.
    view->rebuild();
    EXPECT_EQ(view->selectedSection(), Section::Files);

    // Asked again while the Library is shown: it switches at once.
    router.setPendingLibrarySection(Section::Details);
    EXPECT_EQ(view->selectedSection(), Section::Details);
    // A request that arrives while the view is shown is consumed as well, and is not left for the
    // next view.
    EXPECT_EQ(router.pendingLibrarySection(), std::nullopt);
    ASSERT_NE(child(view, "library-section-picker"), nullptr);
    // At the ordinary text size the picker is a row of buttons; the next test covers the other
    // form.
    EXPECT_EQ(view->picker()->form(), learner::LibrarySectionPicker::Form::Segmented);
    EXPECT_EQ(view->picker()->section(), Section::Details);
}

// The picker's form follows the text size in force when the view is made. The menu has to offer
// the same four sections and to drive the same selection as the segmented form.
TEST_F(LibraryViewTest, AtAnAccessibilityTextSizeThePickerIsAPopUpMenu)
{
    // The text size is global state, so it is raised just for the making of the view and put back
    // at once. Restoring it before the first ASSERT matters: an ASSERT that fails leaves the test
    // early, and a late restore would be skipped and leak the large size into other tests.
    ui::setCurrentDynamicTypeSize(ui::DynamicTypeSize::Accessibility2);
    LibraryView *view = makeView();
    ui::setCurrentDynamicTypeSize(ui::DynamicTypeSize::Large);
    // The global size is Large again here, yet the picker keeps the form that it was made with.
    EXPECT_EQ(view->picker()->form(), learner::LibrarySectionPicker::Form::Menu);
    auto *button = child<QPushButton>(view, "library-section-menu");
    ASSERT_NE(button, nullptr);
    // No section was requested, so the view starts on Bookmarks, and the button carries the title
    // of the section shown.
    EXPECT_EQ(button->text(), QStringLiteral("Bookmarks"));
    QMenu *menu = view->picker()->menu();
    QStringList titles;
    for (QAction *action : menu->actions())
        titles << action->text();
    // The order is checked as well as the titles, because the next step picks an action by its
    // position.
    EXPECT_EQ(titles, (QStringList {"Bookmarks", "Details", "Files", "Notes"}));
    // Index 3 is Notes, the last of the four titles just compared. Triggering the action takes the
    // same path as choosing it in the open menu, without having to open one.
    menu->actions().at(3)->trigger();
    EXPECT_EQ(view->selectedSection(), Section::Notes);
    EXPECT_EQ(button->text(), QStringLiteral("Notes"));
    settle();
    saveScreenshots(window.get(), QStringLiteral("library-picker-menu"));
}

// One row of the table below: the section to select, the object name of its empty panel, and the
// texts expected in the panel and in the header.
struct EmptyCase
{
    Section section;
    const char *panel;
    QString title;
    QString description;
    QString header;
};

// No store is filled, so each section must fall back to its panel. One view is used for all four
// cases, which also shows that switching replaces the header and the panel of the section before.
TEST_F(LibraryViewTest, EverySectionShowsItsHeaderAndEmptyPanel)
{
    const QList<EmptyCase> cases {
        {Section::Bookmarks, "library-empty-bookmarks", QStringLiteral("No bookmarks yet"),
            QStringLiteral("Bookmark a Lernit from its detail page, or bookmark an exact moment while studying."),
            QStringLiteral("Bookmarked Lernits and exact places, stored on this device.")},
        {Section::Details, "library-empty-details", QStringLiteral("No saved details yet"),
            QStringLiteral("Save a Lernit\u2019s description and available cover to read them without a connection."),
            QStringLiteral("Lernit descriptions and covers kept on this device, so the page still opens offline.")},
        {Section::Files, "library-empty-files", QStringLiteral("No downloaded files yet"),
            QStringLiteral(
                "Sign in, open an enrolled Lernit, and download any component Varnel permits for offline study."),
            QStringLiteral("Videos and documents you downloaded, playable without a connection.")},
        {Section::Notes, "library-empty-notes", QStringLiteral("No notes yet"),
            QStringLiteral("Open a Lernit and add a typed or handwritten study note."),
            QStringLiteral("Private typed and handwritten notes on this device.")},
    };
    LibraryView *view = makeView();
    for (const EmptyCase &item : cases) {
        view->setSelectedSection(item.section);
        settle();
        // The raw value serves twice: it is the title on screen, and in lower case it ends the
        // screenshot's name, so Files gives library-empty-files.
        const QString raw = ui::AppRouter::rawValue(item.section);
        EXPECT_EQ(child<ui::ClampedText>(view, "library-title")->text(), raw);
        EXPECT_EQ(child<ui::ClampedText>(view, "library-description")->text(), item.header);
        // The panel is looked up by the name that belongs to this section, so a panel left over
        // from another section would not satisfy the check.
        auto *panel = child(view, item.panel);
        ASSERT_NE(panel, nullptr) << item.panel;
        // The panel has a minimum height of 260, however short its text is; a longer text may make
        // it taller.
        EXPECT_GE(panel->height(), 260);
        // The content view is searched for by type inside this panel, so the texts compared are
        // the panel's own.
        auto *content = panel->findChild<ui::ContentUnavailableView *>();
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->title(), item.title);
        EXPECT_EQ(content->description(), item.description);
        saveScreenshots(window.get(), QStringLiteral("library-empty-") + raw.toLower());
    }
}

// One view is taken through every mixture of the two lists: neither, places only, both, and
// Lernits only. The stores are changed directly and redraw brings the view up to date, so rows and
// grids are looked up again after each redraw instead of being kept.
TEST_F(LibraryViewTest, BookmarksShowTheExactPlacesAndTheBookmarkedLernitsAsTheyAre)
{
    // Nothing at all: only the panel.
    LibraryView *view = makeView();
    EXPECT_NE(child(view, "library-empty-bookmarks"), nullptr);
    EXPECT_EQ(child(view, "library-exact-places"), nullptr);
    EXPECT_EQ(child(view, "library-bookmarked-lernits"), nullptr);

    // Exact places only: the list and nothing after it. A bookmark without a component title
    // shows its Lernit's title twice; a note of spaces is a note.
    const learning::AnchoredBookmark page = addPlace(
        0, learning::LearningAnchor::documentPage(11, 4), QStringLiteral("Worksheet"), QStringLiteral("   "));
    // This bookmark points at the Lernit as a whole and has neither a component title nor a note,
    // which gives the row with the fewest texts.
    const learning::AnchoredBookmark whole = addPlace(1, learning::LearningAnchor::lernit(), std::nullopt);
    const learning::AnchoredBookmark gone = addPlace(2, learning::LearningAnchor::videoTimestamp(21, 75), std::nullopt);
    // The third bookmark is deleted before the redraw, so three were added but two rows are
    // expected, and the row named after it must be missing.
    ASSERT_TRUE(bookmarks->deleteBookmark(gone.clientID).ok());
    redraw(view);
    EXPECT_EQ(child(view, "library-empty-bookmarks"), nullptr);
    EXPECT_EQ(child(view, "library-bookmarked-lernits"), nullptr);
    EXPECT_EQ(child<ui::ClampedText>(view, "library-exact-places-heading")->text(), QStringLiteral("Exact places"));
    auto *rows = child<ui::VirtualCardGrid>(view, "library-exact-place-rows");
    ASSERT_EQ(rows->count(), 2);
    // Newest first.
    EXPECT_EQ(rows->cardAt(0)->objectName(),
        QStringLiteral("anchored-bookmark-") + whole.clientID.toString(QUuid::WithoutBraces).toUpper());
    // Row and button names end in the bookmark's client ID without braces and in upper case. QUuid
    // writes lower case, so the conversion is needed to find them.
    const QString pageID = page.clientID.toString(QUuid::WithoutBraces).toUpper();
    EXPECT_EQ(pageID, pageID.toUpper());
    QWidget *pageRow = rows->cardAt(1);
    EXPECT_EQ(pageRow->objectName(), QStringLiteral("anchored-bookmark-") + pageID);
    EXPECT_EQ(
        child(view, QStringLiteral("anchored-bookmark-") + gone.clientID.toString(QUuid::WithoutBraces).toUpper()),
        nullptr);
    auto *open = pageRow->findChild<QAbstractButton *>(QStringLiteral("open-bookmark-") + pageID);
    ASSERT_NE(open, nullptr);
    // The spoken name joins the component's title with the place inside it: page 4 of Worksheet
    // gives "Open Worksheet, Page 4".
    EXPECT_EQ(open->accessibleName(), QStringLiteral("Open Worksheet, Page 4"));
    // The three spaces must come back untrimmed: a note that is present is shown as it was stored.
    EXPECT_EQ(pageRow->findChild<ui::ClampedText *>("exact-place-note")->text(), QStringLiteral("   "));
    QWidget *wholeRow = rows->cardAt(0);
    EXPECT_EQ(wholeRow->findChild<ui::ClampedText *>("exact-place-title")->text(), lernit(1).displayTitle());
    EXPECT_EQ(wholeRow->findChild<ui::ClampedText *>("exact-place-lernit")->text(), lernit(1).displayTitle());
    EXPECT_EQ(wholeRow->findChild<ui::ClampedText *>("exact-place-anchor")->text(), QStringLiteral("Whole Lernit"));
    // A bookmark without a note has no note label at all, not an empty one that would still take
    // up room in the row.
    EXPECT_EQ(wholeRow->findChild<ui::ClampedText *>("exact-place-note"), nullptr);
    auto *remove = pageRow->findChild<QAbstractButton *>(QStringLiteral("remove-bookmark-") + pageID);
    EXPECT_EQ(remove->accessibleName(), QStringLiteral("Remove bookmark"));
    saveScreenshots(window.get(), QStringLiteral("library-bookmarks-places"));

    // Both: the list, then the grid of bookmarked Lernits in the records' order.
    ASSERT_TRUE(test::await(learningStore->setBookmarked(lernit(4).id(), true)).ok());
    ASSERT_TRUE(test::await(learningStore->setBookmarked(lernit(3).id(), true)).ok());
    // Setting the flag to false must not bring a Lernit into the grid, so three calls lead to two
    // cards.
    ASSERT_TRUE(test::await(learningStore->setBookmarked(lernit(5).id(), false)).ok());
    redraw(view);
    auto *grid = child<ui::VirtualCardGrid>(view, "library-bookmarked-lernits");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->count(), 2);
    // The card is compared with the model's first entry and not with lernit(3) or lernit(4),
    // because the order is that of the records and not that of the calls above.
    EXPECT_EQ(static_cast<ui::LernitCard *>(grid->cardAt(0))->lernit().id(), view->model().bookmarkedLernits()[0].id());
    EXPECT_NE(child(view, "library-exact-places"), nullptr);
    // The grid has a heading of its own, below the exact places.
    auto *lernitsHeading = child<ui::ClampedText>(view, "library-bookmarked-lernits-heading");
    ASSERT_NE(lernitsHeading, nullptr);
    EXPECT_EQ(lernitsHeading->text(), QStringLiteral("Bookmarked Lernits"));
    EXPECT_EQ(lernitsHeading->role(), ui::ClampedText::Role::Heading);
    // Positions are mapped to the view, since the widgets may have different parents and their own
    // coordinates could not be compared. The expected order from top to bottom is places, heading,
    // grid.
    EXPECT_GT(lernitsHeading->mapTo(view, QPoint(0, 0)).y(),
        child(view, "library-exact-places")->mapTo(view, QPoint(0, 0)).y());
    EXPECT_LT(lernitsHeading->mapTo(view, QPoint(0, 0)).y(), grid->mapTo(view, QPoint(0, 0)).y());
    saveScreenshots(window.get(), QStringLiteral("library-bookmarks"));

    // A bookmarked Lernit card opens its page with the Library's back label.
    QTest::mouseClick(grid->cardAt(0), Qt::LeftButton);
    // The navigator records what was asked of it, so the request can be read after the page has
    // opened.
    ASSERT_EQ(navigator.requests.size(), 1);
    EXPECT_EQ(navigator.requests[0].backButtonLabel, QStringLiteral("Back to Library"));
    // A card in this grid stands for the whole Lernit, so the request names neither a course nor a
    // component to resume at.
    EXPECT_EQ(navigator.requests[0].course, std::nullopt);
    EXPECT_EQ(navigator.requests[0].resumeComponentID, std::nullopt);
    // The click pushed a page over the Library. It has to be popped before the rows below can be
    // clicked again.
    window->pop();
    settle();

    // Removing a place: no dialog, the bookmark is marked deleted and its row goes.
    QSignalSpy changed(bookmarks.get(), &learning::AnchoredBookmarkStore::bookmarksChanged);
    // The rows were drawn anew since the button was first found, so it is fetched again before it
    // is clicked.
    remove = child<QAbstractButton>(view, QStringLiteral("remove-bookmark-") + pageID);
    ASSERT_NE(remove, nullptr);
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(view->openDialog(), nullptr);
    EXPECT_EQ(changed.size(), 1);
    // Deletion leaves the entry in the store's list and sets its deletedAt. Code that reads the
    // list has to pass over such entries, as the rows do here.
    EXPECT_TRUE(bookmarks->bookmarks()[0].deletedAt.has_value());
    redraw(view);
    EXPECT_EQ(child(view, QStringLiteral("anchored-bookmark-") + pageID), nullptr);

    // A row whose bookmark was removed meanwhile changes nothing and writes nothing.
    QWidget *lastRow = child<ui::VirtualCardGrid>(view, "library-exact-place-rows")->cardAt(0);
    const QString wholeID = whole.clientID.toString(QUuid::WithoutBraces).toUpper();
    // Deleting through the store and not through the row leaves the view behind the data, which is
    // the state under test.
    ASSERT_TRUE(bookmarks->deleteBookmark(whole.clientID).ok());
    QFile file(folder.path() + "/data/VarnelLearning/bookmarks.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes and the modification time are both kept: equal bytes alone would not reveal a file
    // that was written again with the same content.
    const QByteArray before = file.readAll();
    file.close();
    const QDateTime modified = QFileInfo(file).lastModified();
    // The direct deletion above emits the signal too, so the spy is emptied to count what the
    // stale click causes.
    changed.clear();
    // Time moves on so that a second deletion, stamped with a later moment, would alter the file's
    // bytes instead of repeating them.
    clock.advance(60);
    // Clicked before the redraw that the removal asks for.
    lastRow->findChild<QAbstractButton *>(QStringLiteral("remove-bookmark-") + wholeID)->click();
    EXPECT_EQ(changed.size(), 0);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(QFileInfo(file).lastModified(), modified);

    // Bookmarked Lernits only: the grid under its own heading, without the exact places'.
    redraw(view);
    // The heading goes together with its list; an emptied list must not leave a title behind.
    EXPECT_EQ(child(view, "library-exact-places"), nullptr);
    EXPECT_EQ(child(view, "library-exact-places-heading"), nullptr);
    EXPECT_NE(child(view, "library-bookmarked-lernits-heading"), nullptr);
    EXPECT_NE(child(view, "library-bookmarked-lernits"), nullptr);
    EXPECT_EQ(child(view, "library-empty-bookmarks"), nullptr);
}

// Six Lernits' worth of edge cases go through the store and then through the model's filter, its
// resolution and its order. Blank text without ink is dropped, ink without text is kept, a note
// whose Lernit cannot be found is dropped, and the rest are sorted by the time of their last save.
TEST_F(LibraryViewTest, NotesAreNonBlankOrInkedResolvedAndNewestFirst)
{
    const qint64 blank = lernit(0).id();
    const qint64 inkOnly = lernit(1).id();
    const qint64 older = lernit(2).id();
    const qint64 tiedFirst = lernit(3).id();
    const qint64 tiedSecond = lernit(4).id();
    // This ID is in none of the sources a Lernit is resolved from, so both its note and its
    // bookmark must stay hidden.
    const qint64 unknown = 987654321;
    // Spaces, a line break and a tab count as blank, and there is no ink to keep the note.
    ASSERT_TRUE(test::await(learningStore->saveNote(blank, QStringLiteral("  \n\t "), std::nullopt)).ok());
    ASSERT_TRUE(test::await(learningStore->saveNote(older, QStringLiteral("Oldest"), std::nullopt)).ok());
    clock.advance(100);
    // Two notes of the same moment keep the records' order.
    ASSERT_TRUE(test::await(learningStore->saveNote(tiedFirst, QStringLiteral("Tie A"), std::nullopt)).ok());
    ASSERT_TRUE(test::await(learningStore->saveNote(tiedSecond, QStringLiteral("Tie B"), std::nullopt)).ok());
    ASSERT_TRUE(test::await(learningStore->saveNote(unknown, QStringLiteral("No Lernit anywhere"), std::nullopt)).ok());
    ASSERT_TRUE(test::await(learningStore->setBookmarked(unknown, true)).ok());
    clock.advance(100);
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end: two control bytes and thirteen characters make 15. The content is no real
    // drawing, so the card has to cope with ink it cannot draw.
    const QByteArray ink("\x00\x01not a drawing", 15);
    ASSERT_TRUE(test::await(learningStore->saveNote(inkOnly, QString(), ink)).ok());
    const QString longText = QStringLiteral("Line one\nLine two\nLine three\nLine four\nLine five");
    clock.advance(100);
    // Saving again moves this note from last to first. The times are then 300 for it, 200 for the
    // ink and 100 for the two tied notes.
    ASSERT_TRUE(test::await(learningStore->saveNote(older, longText, std::nullopt)).ok());

    router.setPendingLibrarySection(Section::Notes);
    LibraryView *view = makeView();
    const QList<LibraryModel::ResolvedNote> notes = view->model().notes();
    // Records are kept in Lernit order; the tie keeps that order.
    QStringList tie {QString::number(tiedFirst), QString::number(tiedSecond)};
    // The fixture's IDs need not rise with their index. If the second tied ID is the smaller one,
    // it comes first in the records and so in the expected order.
    if (tiedSecond < tiedFirst)
        std::swap(tie[0], tie[1]);
    EXPECT_EQ(noteOrder(notes), (QStringList {QString::number(older), QString::number(inkOnly), tie[0], tie[1]}));
    // The unknown Lernit was bookmarked as well, and an ID that resolves to nothing makes no card.
    EXPECT_TRUE(view->model().bookmarkedLernits().isEmpty());

    auto *grid = child<ui::VirtualCardGrid>(view, "library-notes");
    ASSERT_NE(grid, nullptr);
    // Four cards remain of six saved notes: the blank one and the unresolved one are left out.
    ASSERT_EQ(grid->count(), 4);
    QWidget *inkCard = child(view, QStringLiteral("edit-note-%1").arg(inkOnly));
    ASSERT_NE(inkCard, nullptr);
    // An ink-only note has no text label at all; the handwriting label stands in for it.
    EXPECT_EQ(inkCard->findChild<QWidget *>(QStringLiteral("edit-note-%1-text").arg(inkOnly)), nullptr);
    EXPECT_EQ(inkCard->findChild<ui::ClampedText *>(QStringLiteral("edit-note-%1-ink-label").arg(inkOnly))->text(),
        QStringLiteral("Includes handwriting"));
    QWidget *textCard = child(view, QStringLiteral("edit-note-%1").arg(older));
    auto *text = textCard->findChild<ui::ClampedText *>(QStringLiteral("edit-note-%1-text").arg(older));
    ASSERT_NE(text, nullptr);
    // The label still holds all five lines. The cut to three is a matter of display, which the
    // height check below covers.
    EXPECT_EQ(text->text(), longText);
    EXPECT_EQ(textCard->findChild<QWidget *>(QStringLiteral("edit-note-%1-ink").arg(older)), nullptr);
    // Three lines at most.
    const QFontMetrics metrics(text->font());
    // Comparing with four line spacings, not three, leaves room for rounding and margins while a
    // fourth full line would still fail.
    EXPECT_LT(text->height(), metrics.lineSpacing() * 4);
    saveScreenshots(window.get(), QStringLiteral("library-notes"));
    window->resize(600, 900);
    settle();
    saveScreenshots(window.get(), QStringLiteral("library-notes-narrow"));
}

// Each ID is present in a different set of sources, so each answer shows which source was used.
// The first is in two of them with different titles, which is what proves the precedence.
TEST_F(LibraryViewTest, ALernitResolvesToTheCatalogueThenTheSavedDetailsThenTheRecordsCopy)
{
    // Starting from the catalogue's own fields keeps the ID the same; the changed title alone
    // tells the saved copy from the catalogue's.
    catalogue::Lernit::Fields savedFields = lernit(0).fields();
    savedFields.title = QStringLiteral("Saved copy of the first Lernit");
    ASSERT_TRUE(offline->save(catalogue::Lernit(savedFields)).ok());
    catalogue::Lernit::Fields onlySaved;
    onlySaved.id = 880001;
    onlySaved.title = QStringLiteral("Only saved");
    ASSERT_TRUE(offline->save(catalogue::Lernit(onlySaved)).ok());
    catalogue::Lernit::Fields onlyCopied;
    onlyCopied.id = 880002;
    onlyCopied.title = QStringLiteral("Only in the record");
    // A snapshot puts a copy of the Lernit into the learning record, which is the last source
    // tried.
    ASSERT_TRUE(test::await(learningStore->saveSnapshot(catalogue::Lernit(onlyCopied))).ok());

    LibraryView *view = makeView();
    LibraryModel &model = view->model();
    // The saved copy has the same ID but must lose to the catalogue.
    EXPECT_EQ(model.resolveLernit(lernit(0).id())->title(), lernit(0).title());
    EXPECT_EQ(model.resolveLernit(880001)->title(), QStringLiteral("Only saved"));
    EXPECT_EQ(model.resolveLernit(880002)->title(), QStringLiteral("Only in the record"));
    // An ID found in no source gives an empty result, which is how notes and bookmarks without a
    // Lernit come to be left out.
    EXPECT_EQ(model.resolveLernit(880003), std::nullopt);
}

// The grid knows all 2000 rows but keeps widgets for those near the view. The test scrolls from
// one end to the other and then checks that a reused row shows, and acts on, its new file and not
// the one it was first built for.
TEST_F(LibraryViewTest, LongListsMakeOnlyTheRowsInView)
{
    QList<learning::DownloadedComponentRecord> records;
    for (int i = 0; i < 2000; ++i)
        records.append(
            fileRecord(700000 + i, QStringLiteral("Lernit %1").arg(i), 1, QStringLiteral("File %1").arg(i), 4));
    // The records are written before the view is made, so that its first reading already finds
    // them.
    writeFiles(records);
    router.setPendingLibrarySection(Section::Files);
    LibraryView *view = makeView();
    auto *rows = child<ui::VirtualCardGrid>(view, "library-downloads");
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->count(), 2000);
    EXPECT_GT(rows->materializedCount(), 0);
    // The bound is loose on purpose: the number depends on window and row height, and what matters
    // is that it stays far below 2000.
    EXPECT_LT(rows->materializedCount(), 60);
    // The jump goes straight to the end, so the first rows leave the view and their widgets become
    // free for the last ones.
    view->scrollArea()->verticalScrollBar()->setValue(view->scrollArea()->verticalScrollBar()->maximum());
    settle();
    QWidget *last = rows->cardAt(1999);
    ASSERT_NE(last, nullptr);
    // A row outside the view has no widget, so cardAt gives null for it. Callers have to check the
    // result even for an index below count().
    EXPECT_EQ(rows->cardAt(0), nullptr);
    // The rows that left the view on the way down were refilled, not built again for each file.
    EXPECT_LT(rows->builtCount(), 120);
    // A refilled row names the file it shows, and its remove button acts on that file.
    const QString identity = last->objectName().mid(QStringLiteral("download-").size());
    EXPECT_EQ(last->findChild<ui::ClampedText *>("download-title")->text(),
        QStringLiteral("File %1").arg(identity.section(QLatin1Char('-'), 0, 0).toLongLong() - 700000));
    auto *remove = last->findChild<QAbstractButton *>(QStringLiteral("remove-download-") + identity);
    ASSERT_NE(remove, nullptr);
    remove->click();
    // Removing a file waits for confirmation, so the click just records the file in the model. A
    // button still tied to the row's earlier file would record the wrong one here.
    const std::optional<learning::DownloadedComponentRecord> pending = view->model().pendingDownloadRemoval();
    ASSERT_TRUE(pending.has_value());
    EXPECT_EQ(QStringLiteral("%1-%2").arg(pending->lernitID).arg(pending->component.id), identity);
}

// The margins and the grid spacing are read at 1100, 600 and 2400 pixels. Narrowing must not
// switch to compact values, and widening must not stretch the column without limit.
TEST_F(LibraryViewTest, PaddingsAndGridSpacingStayRegularAtEveryWidth)
{
    // One note is enough to have the grid instead of the empty panel, so that its spacing can be
    // read.
    ASSERT_TRUE(test::await(learningStore->saveNote(lernit(0).id(), QStringLiteral("A note"), std::nullopt)).ok());
    router.setPendingLibrarySection(Section::Notes);
    LibraryView *view = makeView(QSize(1100, 800));
    EXPECT_TRUE(view->isRegularWidth());
    // Both helpers read the margins at each call, so the checks after a resize see the present
    // layout and not a stored number.
    const auto side = [view] { return view->scrollArea()->column()->contentsMargins().left(); };
    const auto pickerSide
        = [this, view] { return child<QWidget>(view, "library-section-picker")->layout()->contentsMargins().left(); };
    EXPECT_EQ(side(), 32);
    // The picker lies outside the scrolled column and has margins of its own. They must equal the
    // column's, or the two left edges would not line up.
    EXPECT_EQ(pickerSide(), 32);
    // A desktop window is of the regular size class however narrow it is made.
    window->resize(600, 800);
    settle();
    EXPECT_TRUE(view->isRegularWidth());
    EXPECT_EQ(side(), 32);
    EXPECT_EQ(pickerSide(), 32);
    EXPECT_EQ(view->scrollArea()->column()->contentsMargins().top(), 18);
    auto *grid = child<ui::VirtualCardGrid>(view, "library-notes");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->spacing(), 20);
    saveScreenshots(window.get(), QStringLiteral("library-one-note-narrow"));
    window->resize(2400, 800);
    settle();
    // The column stops growing at 1180, so in a window 2400 wide the rest stays empty beside it.
    EXPECT_LE(view->scrollArea()->columnWidget()->width(), 1180);
}

} // namespace
