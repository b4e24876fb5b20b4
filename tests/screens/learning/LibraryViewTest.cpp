// The Library over real stores: the demo platform's catalogue, learning records, exact-place
// bookmarks, saved details and downloaded files in a temporary folder. The section picker and a
// section asked for by another screen, each section's rows and empty panel, the removals with
// their confirmations and the alert, what rows open, the note editor's request and save, long
// lists, and screenshots.

#include "screens/learning/LibraryView.h"

#include "LearningScreensFixture.h"
#include "learning/LernitSnapshot.h"
#include "screens/ContentUnavailableView.h"
#include "screens/ScreenScrollArea.h"
#include "screens/VirtualCardGrid.h"
#include "screens/learning/LibraryRows.h"
#include "screens/learning/LibrarySectionPicker.h"
#include "study/viewer/BookmarkedStudyView.h"
#include "study/viewer/LernitComponentViewer.h"
#include "ui/views/ClampedText.h"
#include "ui/views/LernitCard.h"

#include <QBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>

namespace {

using screens::LibraryModel;
using screens::LibraryView;
using Section = ui::AppRouter::LibrarySection;

// A clock the test moves by hand.
struct ManualClock
{
    // Held through a shared pointer, so each function handed out by clock() reads the same moment
    // and sees later moves, even inside a copy kept by a store. Time stands still until advance is
    // called.
    std::shared_ptr<QDateTime> now = std::make_shared<QDateTime>(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    learning::LearningClock clock() const
    {
        // Copies the shared pointer into the lambda, so the moment stays alive for as long as a
        // store keeps the function, whichever of the two is destroyed first.
        return [now = now] { return *now; };
    }
    // Can be const because it changes the shared moment, not the pointer. Functions handed out
    // earlier return the new time on their next call.
    void advance(int seconds) const { *now = now->addSecs(seconds); }
};

// Common ground for the tests: stores on a temporary folder, a clock moved by hand, a router and a
// list of note editor requests. A test first fills the stores or sets the router, then calls
// makeView, then acts on widgets found by object name and checks both the screen and the stores.
// Tests that change a store after that call redraw before looking at the rows again.
class LibraryViewTest : public learningscreenstest::LearningScreensFixture
{
protected:
    void SetUp() override
    {
        // Has to come before the two assignments below, so that the stores holding the test's
        // clock are the ones the view is given.
        makeLearnerStores();
        // Stores with a clock of the test's, so dates can be equal or ordered at will.
        learningStore = std::make_unique<learning::LearningStore>(folder.path() + "/data", clock.clock());
        bookmarks = std::make_unique<learning::AnchoredBookmarkStore>(folder.path() + "/data", clock.clock());
        // Loading is asynchronous; a test that wrote or read records earlier could meet a store
        // that is still empty.
        test::await(learningStore->whenLoaded());
        // The catalogue must be filled before a test starts, because lernit(index) reads straight
        // from its list.
        test::await(catalog->refresh(catalogue::Force::Yes));
        waitForStores();
    }

    // The recorded editors are made without a parent, so no window deletes them. They are closed
    // here before the fixture takes its own things down.
    void TearDown() override
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QStringLiteral("recorded-note-editor"))
                widget->close();
        }
        LearningScreensFixture::TearDown();
    }

    // What the Library uses to open other screens. Lernit pages go to the fixture's recording
    // presenter, and the note editor is replaced by a bare widget while its request is kept, so a
    // test can read the request and call its onSave itself.
    screens::LibraryPresenters presenters()
    {
        screens::LibraryPresenters presenters;
        presenters.lernitPage = pages().lernitPage;
        // The lambda keeps its own share of the list instead of the fixture's this pointer, so a
        // call that comes late still appends to a living list.
        auto requests = editorRequests;
        presenters.noteEditor = [requests](study::StudyNoteEditorRequest request, QWidget *) -> QWidget * {
            requests->append(std::move(request));
            auto *editor = new QWidget;
            editor->setObjectName(QStringLiteral("recorded-note-editor"));
            // Closing the widget also deletes it, which is what TearDown relies on.
            editor->setAttribute(Qt::WA_DeleteOnClose);
            return editor;
        };
        return presenters;
    }

    // Builds the Library over the current stores, shows it in the fixture's window and returns it
    // once its first background walk is over. Stores and a pending section that the first display
    // should show must be set before this call. The default width of 1100 gives the regular
    // layout; 600 is the narrow one used elsewhere.
    LibraryView *makeView(QSize size = QSize(1100, 900))
    {
        // The stores are passed as the objects themselves, so one that is replaced afterwards is
        // not the one this view works on.
        auto *view = new LibraryView(
            {*catalog, *offline, *learningStore, *downloads, *bookmarks, router, authentication(), *positions},
            presenters());
        // The walk that brings the records' copies up to date redraws the lists when it ends:
        // the test starts after it.
        QSignalSpy walked(view, &LibraryView::snapshotsRefreshed);
        // The spy is already listening at this point, because the walk may end while the window is
        // still being set up.
        inWindow(view, size);
        // wait reports an emission that arrives while it waits; the second half accepts one that
        // was recorded before. Without it a walk that ended early would count as a failure.
        EXPECT_TRUE(walked.wait(30000) || !walked.isEmpty());
        settle();
        // Draws once more by hand, so the widgets a test looks up come from the state after the
        // walk and are not replaced by a redraw still to come.
        view->rebuild();
        settle();
        return view;
    }

    // The section's body after the redraw a store change asks for.
    void redraw(LibraryView *view)
    {
        // Pending work is let through first, then the body is built again and laid out. Pointers
        // to rows, cards and grids taken before this call should be looked up again afterwards, as
        // the tests do.
        settle();
        view->rebuild();
        settle();
    }

    // A Lernit by its place in the catalogue, not by its id. The index must lie within the
    // refreshed list, since at() does not accept one outside it.
    catalogue::Lernit lernit(int index) const { return catalog->lernits().at(index); }

    // Stores one exact place and returns it with its note. The addBookmark call here carries no
    // note, so a note is written in a second step through mutate.
    learning::AnchoredBookmark addPlace(int lernitIndex, const learning::LearningAnchor &anchor,
        std::optional<QString> componentTitle, const QString &note = {})
    {
        // Puts ten seconds between places, so newest first has one answer: the first place is
        // dated 10 seconds after the start, the second 20, the third 30.
        clock.advance(10);
        const catalogue::Lernit owner = lernit(lernitIndex);
        auto added = bookmarks->addBookmark(
            std::nullopt, owner.id(), anchor, owner.displayTitle(), componentTitle, std::nullopt);
        EXPECT_TRUE(added.ok());
        learning::AnchoredBookmark bookmark = added.value();
        if (!note.isEmpty()) {
            // Finds the stored entry by its clientID, since the value returned by addBookmark is a
            // separate copy and changing that alone would leave the store without the note.
            EXPECT_TRUE(bookmarks
                            ->mutate([&](QList<learning::AnchoredBookmark> &list) {
                                for (learning::AnchoredBookmark &item : list) {
                                    if (item.clientID == bookmark.clientID)
                                        item.note = note;
                                }
                            })
                            .ok());
            // Keeps the returned copy equal to what the store now holds.
            bookmark.note = note;
        }
        return bookmark;
    }

    // Downloaded files laid out as the download store keeps them, read into a new store.
    void writeFiles(const QList<learning::DownloadedComponentRecord> &records)
    {
        // The same path is given to the new store at the end, so the list and the Files folder
        // must both lie under it.
        const QString root = folder.path() + "/data/VarnelOffline/Components";
        QDir().mkpath(root + "/Files");
        QJsonArray list;
        for (const learning::DownloadedComponentRecord &record : records) {
            // Each file gets the length its record names, so the record and the disk agree unless
            // a test removes the file itself.
            writeBytes(root + "/Files/" + record.localFilename, record.byteCount);
            list.append(record.toJson());
        }
        QFile listFile(root + "/downloads.json");
        // A failed ASSERT leaves only this helper; the calling test carries on and then fails at
        // its own checks.
        ASSERT_TRUE(listFile.open(QIODevice::WriteOnly));
        listFile.write(QJsonDocument(list).toJson());
        // Closed before the store is made, so that the whole list has reached the disk when it is
        // read.
        listFile.close();
        // Replaces the fixture's download store. Tests call this before makeView, because the view
        // is given the store that exists at that moment.
        downloads = std::make_unique<learning::ComponentDownloadStore>(&http, root);
    }

    // A finished download with just the fields these tests need. The id pair must be unique within
    // a test, because the file name is built from it.
    static learning::DownloadedComponentRecord fileRecord(
        qint64 lernitID, const QString &lernitTitle, qint64 componentID, const QString &title, qint64 bytes)
    {
        learning::DownloadedComponentRecord record;
        record.lernitID = lernitID;
        record.lernitTitle = lernitTitle;
        record.component.id = componentID;
        record.component.title = title;
        record.component.type = QStringLiteral("pdf");
        // Lernit 5 with component 12 gives file-5-12.pdf. The download removal test builds the
        // same name by hand to check that the file is gone, so the two must change together.
        record.localFilename = QStringLiteral("file-%1-%2.pdf").arg(lernitID).arg(componentID);
        record.byteCount = bytes;
        // The component id also serves as an offset in seconds, so component 12 is dated one
        // second after component 11, while files with equal component ids share one date.
        record.downloadedAt = QDateTime::fromSecsSinceEpoch(1700000000 + componentID, Qt::UTC);
        return record;
    }

    // Searches the whole tree below the view and gives null when nothing fits. Tests use that null
    // as proof that a panel, heading or row is absent, so a misspelt name would make such a check
    // pass.
    template <class T = QWidget> T *child(LibraryView *view, const QString &name) { return view->findChild<T *>(name); }

    // The Lernit ids as text in the order given, so one comparison checks the number of notes,
    // which ones they are and their order.
    static QStringList noteOrder(const QList<LibraryModel::ResolvedNote> &notes)
    {
        QStringList ids;
        for (const LibraryModel::ResolvedNote &note : notes)
            ids << QString::number(note.record.lernitID);
        return ids;
    }

    // Opens the context menu of a card or row and chooses its one action.
    void chooseContextAction(LibraryView *view, QWidget *target, const QString &expected)
    {
        // Raises the signal directly, without a right click, so the card need not be under the
        // pointer. The position is in the target's own coordinates.
        Q_EMIT target->customContextMenuRequested(QPoint(10, 10));
        settle();
        QMenu *menu = view->contextMenu();
        ASSERT_NE(menu, nullptr);
        // Exactly one action is expected; with more, choosing the first could remove the wrong
        // thing.
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions().first()->text(), expected);
        // Runs the action only. Triggering from code does not hide the menu, which is why it is
        // closed on the next line, before the dialog that the action asks for is looked at.
        menu->actions().first()->trigger();
        menu->close();
        settle();
    }

    // Shared by both stores made in SetUp, so one advance moves the dates of learning records and
    // bookmarks together.
    ManualClock clock;
    // Lives as long as the test, so a section can be asked for before the view exists or while it
    // is shown.
    ui::AppRouter router;
    // Shared with the presenter's lambda. It gains one entry for each editor opened, so its size
    // shows whether a tap opened one.
    std::shared_ptr<QList<study::StudyNoteEditorRequest>> editorRequests
        = std::make_shared<QList<study::StudyNoteEditorRequest>>();
};

// A request from another screen is used up when it is followed. If it stayed in the router, the
// next rebuild would throw the user back to the requested section after a choice in the picker.
TEST_F(LibraryViewTest, APendingSectionIsTakenOnceAndThePickerThenDecides)
{
    router.setPendingLibrarySection(Section::Notes);
    LibraryView *view = makeView();
    EXPECT_EQ(view->selectedSection(), Section::Notes);
    // Emptied as soon as it was applied, which is what lets the picker have the last word below.
    EXPECT_EQ(router.pendingLibrarySection(), std::nullopt);
    EXPECT_EQ(child<ui::ClampedText>(view, "library-title")->text(), QStringLiteral("Notes"));

    QTest::mouseClick(child<QAbstractButton>(view, "library-section-files"), Qt::LeftButton);
    settle();
    EXPECT_EQ(view->selectedSection(), Section::Files);
    // The rebuild is where a request that had been kept would show: the selection would jump from
    // Files back to Notes.
    view->rebuild();
    EXPECT_EQ(view->selectedSection(), Section::Files);

    // Asked again while the Library is shown: it switches at once.
    router.setPendingLibrarySection(Section::Details);
    // Checked with no settle in between, so the switch has to happen within the router's own call
    // and not on a later redraw.
    EXPECT_EQ(view->selectedSection(), Section::Details);
    EXPECT_EQ(router.pendingLibrarySection(), std::nullopt);
    ASSERT_NE(child(view, "library-section-picker"), nullptr);
    EXPECT_EQ(view->picker()->form(), screens::LibrarySectionPicker::Form::Segmented);
    // The picker has to follow a change that did not come from it, or it would mark Files while
    // Details is on screen.
    EXPECT_EQ(view->picker()->section(), Section::Details);
}

// The segmented form gives way to a button with a menu at very large text. The size must be set
// before the view is built here, and both the button's text and the menu have to lead to the same
// selection as the segments do.
TEST_F(LibraryViewTest, AtAnAccessibilityTextSizeThePickerIsAPopUpMenu)
{
    ui::setCurrentDynamicTypeSize(ui::DynamicTypeSize::Accessibility2);
    LibraryView *view = makeView();
    // The size is a setting outside the view, so it is put back at once and does not reach later
    // tests. The picker checked below is still the one built at the large size.
    ui::setCurrentDynamicTypeSize(ui::DynamicTypeSize::Large);
    EXPECT_EQ(view->picker()->form(), screens::LibrarySectionPicker::Form::Menu);
    auto *button = child<QPushButton>(view, "library-section-menu");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Bookmarks"));
    QMenu *menu = view->picker()->menu();
    QStringList titles;
    for (QAction *action : menu->actions())
        titles << action->text();
    // The order matters as well as the words: the next step picks by position, and index 3 is
    // Notes.
    EXPECT_EQ(titles, (QStringList {"Bookmarks", "Details", "Files", "Notes"}));
    menu->actions().at(3)->trigger();
    EXPECT_EQ(view->selectedSection(), Section::Notes);
    EXPECT_EQ(button->text(), QStringLiteral("Notes"));
}

// One section with the texts expected when it has no rows. The header stands under the page title,
// while the title and description belong to the panel itself.
struct EmptyCase
{
    Section section;
    // A plain C string, so it can serve as an object name and also be streamed into the failure
    // message, which then tells which case failed.
    const char *panel;
    QString title;
    QString description;
    QString header;
};

// One view goes through all four sections in turn, so the test also covers that switching replaces
// the header and the panel of the section before.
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
        // The raw value doubles as the page title and, in lower case, as the end of the
        // screenshot's name: Files gives library-empty-files.
        const QString raw = ui::AppRouter::rawValue(item.section);
        EXPECT_EQ(child<ui::ClampedText>(view, "library-title")->text(), raw);
        EXPECT_EQ(child<ui::ClampedText>(view, "library-description")->text(), item.header);
        auto *panel = child(view, item.panel);
        ASSERT_NE(panel, nullptr) << item.panel;
        // The panel keeps a minimum height of 260, however short its text.
        EXPECT_GE(panel->height(), 260);
        auto *content = panel->findChild<screens::ContentUnavailableView *>();
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->title(), item.title);
        EXPECT_EQ(content->description(), item.description);
        saveScreenshots(window.get(), QStringLiteral("library-empty-") + raw.toLower());
    }
}

// Goes through the four states of the section in one run: nothing, places only, both, Lernits
// only. Each stage starts from what the one before left in the stores, so the steps cannot be
// reordered or taken out singly.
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
    // An anchor for the whole Lernit and no component title: the row then has to take its title
    // from the Lernit, which the checks on wholeRow below follow.
    const learning::AnchoredBookmark whole = addPlace(1, learning::LearningAnchor::lernit(), std::nullopt);
    const learning::AnchoredBookmark gone = addPlace(2, learning::LearningAnchor::videoTimestamp(21, 75), std::nullopt);
    // Removed before the redraw and the newest of the three, so if deleted bookmarks were still
    // listed it would take the first row.
    ASSERT_TRUE(bookmarks->deleteBookmark(gone.clientID).ok());
    redraw(view);
    EXPECT_EQ(child(view, "library-empty-bookmarks"), nullptr);
    EXPECT_EQ(child(view, "library-bookmarked-lernits"), nullptr);
    EXPECT_EQ(child<ui::ClampedText>(view, "library-exact-places-heading")->text(), QStringLiteral("Exact places"));
    auto *rows = child<screens::VirtualCardGrid>(view, "library-exact-place-rows");
    // Three places were added and one deleted, which leaves two rows.
    ASSERT_EQ(rows->count(), 2);
    // Newest first.
    EXPECT_EQ(rows->cardAt(0)->objectName(),
        QStringLiteral("anchored-bookmark-") + whole.clientID.toString(QUuid::WithoutBraces).toUpper());
    // Row and button names carry the id in upper case and without braces. The same form is needed
    // in each lookup, since object names are compared with regard to case.
    const QString pageID = page.clientID.toString(QUuid::WithoutBraces).toUpper();
    EXPECT_EQ(pageID, pageID.toUpper());
    QWidget *pageRow = rows->cardAt(1);
    EXPECT_EQ(pageRow->objectName(), QStringLiteral("anchored-bookmark-") + pageID);
    EXPECT_EQ(
        child(view, QStringLiteral("anchored-bookmark-") + gone.clientID.toString(QUuid::WithoutBraces).toUpper()),
        nullptr);
    auto *open = pageRow->findChild<QAbstractButton *>(QStringLiteral("open-bookmark-") + pageID);
    ASSERT_NE(open, nullptr);
    // The page given to the anchor, 4, is shown unchanged as Page 4. The spoken name joins title
    // and place, so two places in one document can be told apart.
    EXPECT_EQ(open->accessibleName(), QStringLiteral("Open Worksheet, Page 4"));
    EXPECT_EQ(pageRow->findChild<ui::ClampedText *>("exact-place-note")->text(), QStringLiteral("   "));
    QWidget *wholeRow = rows->cardAt(0);
    EXPECT_EQ(wholeRow->findChild<ui::ClampedText *>("exact-place-title")->text(), lernit(1).displayTitle());
    EXPECT_EQ(wholeRow->findChild<ui::ClampedText *>("exact-place-lernit")->text(), lernit(1).displayTitle());
    EXPECT_EQ(wholeRow->findChild<ui::ClampedText *>("exact-place-anchor")->text(), QStringLiteral("Whole Lernit"));
    // Without a note the label is not made at all, rather than left empty, so it takes up no space
    // in the row.
    EXPECT_EQ(wholeRow->findChild<ui::ClampedText *>("exact-place-note"), nullptr);
    auto *remove = pageRow->findChild<QAbstractButton *>(QStringLiteral("remove-bookmark-") + pageID);
    EXPECT_EQ(remove->accessibleName(), QStringLiteral("Remove bookmark"));
    saveScreenshots(window.get(), QStringLiteral("library-bookmarks-places"));

    // Both: the list, then the grid of bookmarked Lernits in the records' order.
    ASSERT_TRUE(test::await(learningStore->setBookmarked(lernit(4).id(), true)).ok());
    ASSERT_TRUE(test::await(learningStore->setBookmarked(lernit(3).id(), true)).ok());
    // A record may exist with its bookmark switched off. It must not count, so the grid below
    // holds two Lernits although three were written.
    ASSERT_TRUE(test::await(learningStore->setBookmarked(lernit(5).id(), false)).ok());
    redraw(view);
    auto *grid = child<screens::VirtualCardGrid>(view, "library-bookmarked-lernits");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->count(), 2);
    // Compared with the model and not with a fixed index, because the order follows the records
    // and not the order in which the bookmarks were set.
    EXPECT_EQ(static_cast<ui::LernitCard *>(grid->cardAt(0))->lernit().id(), view->model().bookmarkedLernits()[0].id());
    EXPECT_NE(child(view, "library-exact-places"), nullptr);
    saveScreenshots(window.get(), QStringLiteral("library-bookmarks"));

    // A bookmarked Lernit card opens its page with the Library's back label.
    QTest::mouseClick(grid->cardAt(0), Qt::LeftButton);
    // The fixture records page requests, so one click must add exactly one.
    ASSERT_EQ(opened->requests.size(), 1);
    EXPECT_EQ(opened->requests[0].backButtonLabel, QStringLiteral("Back to Library"));
    // Opened from the Library, the page has neither a course around it nor a component to resume
    // at.
    EXPECT_EQ(opened->requests[0].course, std::nullopt);
    EXPECT_EQ(opened->requests[0].resumeComponentID, std::nullopt);
    // Goes back to the Library, so that the rows used next are on screen and can be clicked.
    window->pop();
    settle();

    // Removing a place: no dialog, the bookmark is marked deleted and its row goes.
    QSignalSpy changed(bookmarks.get(), &learning::AnchoredBookmarkStore::bookmarksChanged);
    // Looked up again because the redraw since the first lookup may have replaced the row and its
    // button.
    remove = child<QAbstractButton>(view, QStringLiteral("remove-bookmark-") + pageID);
    ASSERT_NE(remove, nullptr);
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(view->openDialog(), nullptr);
    // One removal gives one change signal, so listeners do not redraw twice for a single tap.
    EXPECT_EQ(changed.size(), 1);
    EXPECT_TRUE(bookmarks->bookmarks()[0].deletedAt.has_value());
    redraw(view);
    EXPECT_EQ(child(view, QStringLiteral("anchored-bookmark-") + pageID), nullptr);

    // A row whose bookmark was removed meanwhile changes nothing and writes nothing.
    QWidget *lastRow = child<screens::VirtualCardGrid>(view, "library-exact-place-rows")->cardAt(0);
    const QString wholeID = whole.clientID.toString(QUuid::WithoutBraces).toUpper();
    ASSERT_TRUE(bookmarks->deleteBookmark(whole.clientID).ok());
    QFile file(folder.path() + "/data/VarnelLearning/bookmarks.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is kept byte for byte. Together with the signal count this shows that the late
    // click neither announces nor stores anything.
    const QByteArray before = file.readAll();
    file.close();
    const QDateTime modified = QFileInfo(file).lastModified();
    // The deletion just above sent its own signal; the spy is emptied so that only the click is
    // counted.
    changed.clear();
    // If the late click deleted the bookmark a second time, it would now carry a later date and
    // the file would no longer match.
    clock.advance(60);
    // Clicked before the redraw that the removal asks for.
    lastRow->findChild<QAbstractButton *>(QStringLiteral("remove-bookmark-") + wholeID)->click();
    EXPECT_EQ(changed.size(), 0);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    // A new QFileInfo is made on purpose: one that was kept could answer with the time it had
    // cached.
    EXPECT_EQ(QFileInfo(file).lastModified(), modified);

    // Bookmarked Lernits only: the grid without the heading.
    redraw(view);
    EXPECT_EQ(child(view, "library-exact-places"), nullptr);
    EXPECT_NE(child(view, "library-bookmarked-lernits"), nullptr);
    EXPECT_EQ(child(view, "library-empty-bookmarks"), nullptr);
}

// Three rules decide the list: a note needs visible text or ink, its Lernit must be found
// somewhere, and the latest change comes first. Saves fall at 0, 100, 200 and 300 seconds, which
// gives the older note, the ink note and then the two tied ones.
TEST_F(LibraryViewTest, NotesAreNonBlankOrInkedResolvedAndNewestFirst)
{
    const qint64 blank = lernit(0).id();
    const qint64 inkOnly = lernit(1).id();
    const qint64 older = lernit(2).id();
    const qint64 tiedFirst = lernit(3).id();
    const qint64 tiedSecond = lernit(4).id();
    const qint64 unknown = 987654321;
    // Only white space and no ink, so this note must not be listed, unlike a bookmark's note,
    // where spaces are shown.
    ASSERT_TRUE(test::await(learningStore->saveNote(blank, QStringLiteral("  \n\t "), std::nullopt)).ok());
    ASSERT_TRUE(test::await(learningStore->saveNote(older, QStringLiteral("Oldest"), std::nullopt)).ok());
    clock.advance(100);
    // Two notes of the same moment keep the records' order.
    ASSERT_TRUE(test::await(learningStore->saveNote(tiedFirst, QStringLiteral("Tie A"), std::nullopt)).ok());
    ASSERT_TRUE(test::await(learningStore->saveNote(tiedSecond, QStringLiteral("Tie B"), std::nullopt)).ok());
    // Its text is fine, but neither the catalogue, the saved details nor the record gives a Lernit
    // for this id, so the note has no card to stand on and is left out.
    ASSERT_TRUE(test::await(learningStore->saveNote(unknown, QStringLiteral("No Lernit anywhere"), std::nullopt)).ok());
    // Bookmarked as well, so the same rule can be checked on the bookmark list further down.
    ASSERT_TRUE(test::await(learningStore->setBookmarked(unknown, true)).ok());
    clock.advance(100);
    // The length is given because the first byte is zero; without it the array would end there and
    // hold nothing. 2 bytes and 13 letters and spaces make 15.
    const QByteArray ink("\x00\x01not a drawing", 15);
    ASSERT_TRUE(test::await(learningStore->saveNote(inkOnly, QString(), ink)).ok());
    const QString longText = QStringLiteral("Line one\nLine two\nLine three\nLine four\nLine five");
    clock.advance(100);
    // Saved again at 300 seconds. The date of the last save counts, so the note written first
    // moves to the top.
    ASSERT_TRUE(test::await(learningStore->saveNote(older, longText, std::nullopt)).ok());

    router.setPendingLibrarySection(Section::Notes);
    LibraryView *view = makeView();
    const QList<LibraryModel::ResolvedNote> notes = view->model().notes();
    // Records are kept in Lernit order; the tie keeps that order.
    QStringList tie {QString::number(tiedFirst), QString::number(tiedSecond)};
    // The records' order goes by Lernit id, which need not be the catalogue's order, so the
    // expected pair is turned round when the second id is the smaller one.
    if (tiedSecond < tiedFirst)
        std::swap(tie[0], tie[1]);
    EXPECT_EQ(noteOrder(notes), (QStringList {QString::number(older), QString::number(inkOnly), tie[0], tie[1]}));
    // The single bookmark belongs to the id without a Lernit, so nothing is left to show.
    EXPECT_TRUE(view->model().bookmarkedLernits().isEmpty());

    auto *grid = child<screens::VirtualCardGrid>(view, "library-notes");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->count(), 4);
    QWidget *inkCard = child(view, QStringLiteral("edit-note-%1").arg(inkOnly));
    ASSERT_NE(inkCard, nullptr);
    // A note of ink alone has no text part, and the label says what the card stands for instead.
    EXPECT_EQ(inkCard->findChild<QWidget *>(QStringLiteral("edit-note-%1-text").arg(inkOnly)), nullptr);
    EXPECT_EQ(inkCard->findChild<ui::ClampedText *>(QStringLiteral("edit-note-%1-ink-label").arg(inkOnly))->text(),
        QStringLiteral("Includes handwriting"));
    QWidget *textCard = child(view, QStringLiteral("edit-note-%1").arg(older));
    auto *text = textCard->findChild<ui::ClampedText *>(QStringLiteral("edit-note-%1-text").arg(older));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), longText);
    EXPECT_EQ(textCard->findChild<QWidget *>(QStringLiteral("edit-note-%1-ink").arg(older)), nullptr);
    // Three lines at most.
    const QFontMetrics metrics(text->font());
    // The text has five lines and the label still reports all of it, so only the height can show
    // the clamp. Less than four line spacings leaves room for three lines and some slack.
    EXPECT_LT(text->height(), metrics.lineSpacing() * 4);
    saveScreenshots(window.get(), QStringLiteral("library-notes"));
    window->resize(600, 900);
    settle();
    saveScreenshots(window.get(), QStringLiteral("library-notes-narrow"));
}

// Each source gets a title of its own, so the title that comes back tells which source answered.
// The first Lernit is in two of them and shows that the catalogue wins over a saved copy that may
// be older.
TEST_F(LibraryViewTest, ALernitResolvesToTheCatalogueThenTheSavedDetailsThenTheRecordsCopy)
{
    catalogue::Lernit::Fields savedFields = lernit(0).fields();
    savedFields.title = QStringLiteral("Saved copy of the first Lernit");
    ASSERT_TRUE(offline->save(catalogue::Lernit(savedFields)).ok());
    catalogue::Lernit::Fields onlySaved;
    // An id kept apart from the catalogue's, so that the saved details are the only source that
    // can answer; the next Lernit does the same for the record's copy.
    onlySaved.id = 880001;
    onlySaved.title = QStringLiteral("Only saved");
    ASSERT_TRUE(offline->save(catalogue::Lernit(onlySaved)).ok());
    catalogue::Lernit::Fields onlyCopied;
    onlyCopied.id = 880002;
    onlyCopied.title = QStringLiteral("Only in the record");
    ASSERT_TRUE(test::await(learningStore->saveSnapshot(catalogue::Lernit(onlyCopied))).ok());

    LibraryView *view = makeView();
    LibraryModel &model = view->model();
    EXPECT_EQ(model.resolveLernit(lernit(0).id())->title(), lernit(0).title());
    EXPECT_EQ(model.resolveLernit(880001)->title(), QStringLiteral("Only saved"));
    EXPECT_EQ(model.resolveLernit(880002)->title(), QStringLiteral("Only in the record"));
    // An id known to none of the three gives no value, which is how the lists can leave such
    // records out.
    EXPECT_EQ(model.resolveLernit(880003), std::nullopt);
}

// Follows one removal through its states: the menu sets a pending id, the pending id opens the
// dialog, and either answer clears it. The third round makes the write fail, after which the
// details must still be there and the reason shown.
TEST_F(LibraryViewTest, SavedDetailsAreRemovedOnlyAfterConfirmingAndAFailureShowsTheAlert)
{
    ASSERT_TRUE(offline->save(lernit(0)).ok());
    ASSERT_TRUE(offline->save(lernit(1)).ok());
    // A file of the same Lernit, to show later that removing its saved details leaves its download
    // alone.
    writeFiles({fileRecord(lernit(0).id(), lernit(0).displayTitle(), 11, QStringLiteral("Handout"), 2048)});
    router.setPendingLibrarySection(Section::Details);
    LibraryView *view = makeView();
    auto *grid = child<screens::VirtualCardGrid>(view, "library-saved-details");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->count(), 2);
    // Saved details always carry the offline mark, the newest save first.
    auto *card = static_cast<ui::LernitCard *>(grid->cardAt(0));
    EXPECT_EQ(card->lernit().id(), lernit(1).id());
    EXPECT_NE(card->findChild<QWidget *>(QStringLiteral("offline-badge")), nullptr);
    saveScreenshots(window.get(), QStringLiteral("library-details"));

    // Cancel keeps everything.
    chooseContextAction(view, grid->cardAt(1), QStringLiteral("Remove Saved Details"));
    // Choosing the menu action only marks the Lernit. Nothing is removed until the dialog is
    // confirmed.
    EXPECT_EQ(view->model().pendingRemovalID(), std::optional<qint64>(lernit(0).id()));
    screens::ScreenDialog *dialog = view->openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->objectName(), QStringLiteral("library-remove-details"));
    EXPECT_EQ(dialog->title(), QStringLiteral("Remove saved details?"));
    EXPECT_EQ(dialog->message(), QString());
    EXPECT_EQ(dialog->confirmButton()->text(), QStringLiteral("Remove Saved Details"));
    EXPECT_EQ(dialog->dismissButton()->text(), QStringLiteral("Cancel"));
    QTest::mouseClick(dialog->dismissButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(view->model().pendingRemovalID(), std::nullopt);
    EXPECT_TRUE(offline->isSaved(lernit(0).id()));

    // Confirming removes those details only; the Lernit's downloaded file stays.
    chooseContextAction(view, grid->cardAt(1), QStringLiteral("Remove Saved Details"));
    QTest::mouseClick(view->openDialog()->confirmButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(offline->isSaved(lernit(0).id()));
    EXPECT_TRUE(offline->isSaved(lernit(1).id()));
    EXPECT_EQ(downloads->records().size(), 1);
    EXPECT_EQ(view->model().pendingRemovalID(), std::nullopt);
    EXPECT_EQ(view->openDialog(), nullptr);
    redraw(view);
    ASSERT_EQ(child<screens::VirtualCardGrid>(view, "library-saved-details")->count(), 1);

    // A list that cannot be written: a folder stands where it goes.
    const QString list = folder.path() + "/data/VarnelOffline/library.json";
    ASSERT_TRUE(QFile::remove(list));
    // A file cannot be written over a folder, and the folder inside keeps it from being empty, so
    // it cannot simply be replaced either. This makes the write fail without depending on file
    // permissions.
    ASSERT_TRUE(QDir().mkpath(list + "/blocked"));
    grid = child<screens::VirtualCardGrid>(view, "library-saved-details");
    chooseContextAction(view, grid->cardAt(0), QStringLiteral("Remove Saved Details"));
    QTest::mouseClick(view->openDialog()->confirmButton(), Qt::LeftButton);
    settle();
    // The failed write must not leave the memory ahead of the disk: the details stay saved, as
    // they will be found after a restart.
    EXPECT_TRUE(offline->isSaved(lernit(1).id()));
    // Cleared on failure too; otherwise the confirmation would open again once the alert is
    // dismissed.
    EXPECT_EQ(view->model().pendingRemovalID(), std::nullopt);
    ASSERT_TRUE(view->model().errorMessage().has_value());
    screens::ScreenDialog *alert = view->openDialog();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->objectName(), QStringLiteral("library-error-alert"));
    EXPECT_EQ(alert->title(), QStringLiteral("Couldn\u2019t update Library"));
    EXPECT_EQ(alert->message(), *view->model().errorMessage());
    // The store's own message is passed on and names the file it could not write.
    EXPECT_TRUE(alert->message().contains(QStringLiteral("library.json"))) << alert->message().toStdString();
    EXPECT_EQ(alert->dismissButton()->text(), QStringLiteral("OK"));
    // Given its natural size first, so that the picture shows the whole alert.
    alert->resize(alert->sizeHint());
    saveScreenshots(alert, QStringLiteral("library-error-alert"));
    QTest::mouseClick(alert->dismissButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(view->model().errorMessage(), std::nullopt);
    // The confirmation is not asked again.
    EXPECT_EQ(view->openDialog(), nullptr);
}

// The same course as for saved details, but here the key is a pair of Lernit and component, a file
// goes from the disk as well, and the dialogs are also closed without a button.
TEST_F(LibraryViewTest, ADownloadIsRemovedOnlyAfterConfirmingAndAFailureShowsTheAlert)
{
    ASSERT_TRUE(offline->save(lernit(0)).ok());
    // The second file has 1,500,000 bytes and is shown as 1.5 MB, so sizes count in thousands and
    // not in steps of 1024.
    writeFiles({fileRecord(lernit(0).id(), lernit(0).displayTitle(), 11, QStringLiteral("Handout"), 2048),
        fileRecord(lernit(1).id(), QStringLiteral("Physics"), 12, QStringLiteral("Lecture"), 1'500'000)});
    router.setPendingLibrarySection(Section::Files);
    LibraryView *view = makeView();
    auto *rows = child<screens::VirtualCardGrid>(view, "library-downloads");
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->count(), 2);
    // Rows are named by Lernit id and then component id, because one Lernit may have several
    // files.
    QWidget *lecture = child(view, QStringLiteral("download-%1-12").arg(lernit(1).id()));
    ASSERT_NE(lecture, nullptr);
    EXPECT_EQ(lecture->findChild<ui::ClampedText *>("download-title")->text(), QStringLiteral("Lecture"));
    EXPECT_EQ(
        lecture->findChild<ui::ClampedText *>("download-detail")->text(), QStringLiteral("Physics \u00b7 1.5 MB"));
    saveScreenshots(window.get(), QStringLiteral("library-files"));
    window->resize(600, 900);
    settle();
    saveScreenshots(window.get(), QStringLiteral("library-files-narrow"));

    // The narrow width drew the rows again.
    lecture = child(view, QStringLiteral("download-%1-12").arg(lernit(1).id()));
    chooseContextAction(view, lecture, QStringLiteral("Remove Download"));
    screens::ScreenDialog *dialog = view->openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->objectName(), QStringLiteral("library-remove-download"));
    EXPECT_EQ(dialog->title(), QStringLiteral("Remove downloaded file?"));
    EXPECT_EQ(dialog->confirmButton()->text(), QStringLiteral("Remove Download"));
    dialog->reject(); // Escape or closing counts as Cancel
    settle();
    EXPECT_EQ(view->model().pendingDownloadRemoval(), std::nullopt);
    // Both records are still there, so closing the dialog in this way removed nothing.
    EXPECT_EQ(downloads->records().size(), 2);

    chooseContextAction(
        view, child(view, QStringLiteral("download-%1-12").arg(lernit(1).id())), QStringLiteral("Remove Download"));
    QTest::mouseClick(view->openDialog()->confirmButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(downloads->records().size(), 1);
    // Checked on the disk and not only in the list, since a file left behind would go on taking up
    // space with no row to remove it from.
    EXPECT_FALSE(QFileInfo::exists(
        folder.path() + "/data/VarnelOffline/Components/Files/file-" + QString::number(lernit(1).id()) + "-12.pdf"));
    // The saved details of the other file's Lernit stay.
    EXPECT_TRUE(offline->isSaved(lernit(0).id()));

    // The list cannot be written: the record stays and the alert says why.
    const QString list = folder.path() + "/data/VarnelOffline/Components/downloads.json";
    ASSERT_TRUE(QFile::remove(list));
    // Blocks the list in the same way as in the saved details test. The remaining record was read
    // earlier, so its row is still there to act on.
    ASSERT_TRUE(QDir().mkpath(list + "/blocked"));
    redraw(view);
    chooseContextAction(
        view, child(view, QStringLiteral("download-%1-11").arg(lernit(0).id())), QStringLiteral("Remove Download"));
    QTest::mouseClick(view->openDialog()->confirmButton(), Qt::LeftButton);
    settle();
    // The record survives the failed write, so the row stays and the removal can be tried again.
    EXPECT_EQ(downloads->records().size(), 1);
    EXPECT_EQ(view->model().pendingDownloadRemoval(), std::nullopt);
    screens::ScreenDialog *alert = view->openDialog();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), QStringLiteral("Couldn\u2019t update Library"));
    EXPECT_TRUE(alert->message().contains(QStringLiteral("downloads.json"))) << alert->message().toStdString();
    alert->reject();
    settle();
    EXPECT_EQ(view->model().errorMessage(), std::nullopt);
}

// An error without text still counts as an error: the message is set but empty, so the alert opens
// and has to find words of its own.
TEST_F(LibraryViewTest, TheAlertFallsBackToPleaseTryAgain)
{
    LibraryView *view = makeView();
    view->model().setErrorMessage(QString());
    settle();
    ASSERT_NE(view->openDialog(), nullptr);
    EXPECT_EQ(view->openDialog()->message(), QStringLiteral("Please try again."));
    QTest::mouseClick(view->openDialog()->dismissButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(view->model().errorMessage(), std::nullopt);
}

// Covers both ends: a record with neither file nor Lernit copy, then one with both. In each case
// the viewer's context is built from the download record, so it holds that one component and no
// course.
TEST_F(LibraryViewTest, ADownloadOpensInTheViewerWithAOneComponentContext)
{
    // Lernit 0 has a copy in its record; the other file's Lernit has none, and its file is gone.
    ASSERT_TRUE(test::await(learningStore->saveSnapshot(lernit(0))).ok());
    const learning::DownloadedComponentRecord kept
        = fileRecord(lernit(0).id(), lernit(0).displayTitle(), 11, QStringLiteral("Handout"), 4);
    const learning::DownloadedComponentRecord lost
        = fileRecord(880010, QStringLiteral("Lost Lernit"), 12, QStringLiteral("Lecture"), 4);
    writeFiles({kept, lost});
    // Removed after the store has read its list, so the record remains while its file is gone.
    ASSERT_TRUE(QFile::remove(folder.path() + "/data/VarnelOffline/Components/Files/" + lost.localFilename));

    router.setPendingLibrarySection(Section::Files);
    LibraryView *view = makeView();
    // Called directly with the record, while the second half of the test opens its file by a click
    // on the row.
    view->openDownload(lost);
    settle();
    auto *viewer = qobject_cast<study::LernitComponentViewer *>(view->presentedCover());
    ASSERT_NE(viewer, nullptr);
    // The viewer opens even so, just without a local address to play from.
    EXPECT_EQ(viewer->currentLocalURL(), std::nullopt);
    ASSERT_TRUE(viewer->context().has_value());
    EXPECT_EQ(viewer->context()->lernitID, 880010);
    EXPECT_EQ(viewer->context()->lernitTitle, QStringLiteral("Lost Lernit"));
    // No copy of this Lernit can be found, so the title in the context comes from the download
    // record alone.
    EXPECT_EQ(viewer->context()->lernit, std::nullopt);
    EXPECT_EQ(viewer->context()->courseID, std::nullopt);
    EXPECT_EQ(viewer->context()->orderedComponents, QList<catalogue::LernitComponent> {lost.component});
    EXPECT_EQ(viewer->initialAnchor(), std::nullopt);
    viewer->close();
    // Closing is not finished when close returns, so this waits until the view has let go of the
    // viewer. A second one opened too early could be mistaken for the first.
    QTRY_VERIFY_WITH_TIMEOUT(view->presentedCover() == nullptr, 10000);

    QTest::mouseClick(child(view, QStringLiteral("download-%1-11").arg(lernit(0).id())), Qt::LeftButton);
    settle();
    viewer = qobject_cast<study::LernitComponentViewer *>(view->presentedCover());
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(viewer->currentLocalURL().has_value());
    EXPECT_TRUE(viewer->currentLocalURL()->toLocalFile().endsWith(kept.localFilename));
    // This Lernit has a copy in its record, so the context carries it whole and not only its id
    // and title.
    ASSERT_TRUE(viewer->context()->lernit.has_value());
    EXPECT_EQ(viewer->context()->lernit->id(), lernit(0).id());
    viewer->close();
    QTRY_VERIFY_WITH_TIMEOUT(view->presentedCover() == nullptr, 10000);
}

// A click on the place's own button brings up the study view with that very bookmark, told by its
// clientID.
TEST_F(LibraryViewTest, AnExactPlaceOpensTheBookmarkView)
{
    const learning::AnchoredBookmark place
        = addPlace(0, learning::LearningAnchor::documentPage(11, 4), QStringLiteral("Worksheet"));
    LibraryView *view = makeView();
    const QString id = place.clientID.toString(QUuid::WithoutBraces).toUpper();
    QTest::mouseClick(child(view, QStringLiteral("open-bookmark-") + id), Qt::LeftButton);
    settle();
    auto *shown = qobject_cast<study::BookmarkedStudyView *>(view->presentedCover());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->bookmark().clientID, place.clientID);
    // The cover lies inside the main window and is not a window of its own.
    EXPECT_EQ(shown->window(), window.get());
    shown->close();
    QTRY_VERIFY_WITH_TIMEOUT(view->presentedCover() == nullptr, 10000);
}

// Checks the three stages of editing: the request carries the stored note unchanged, saving writes
// the Lernit's copy before the note, and a copy that fails leaves the note as it was. The drawing
// is bytes that no drawing reader would accept, to show that they are passed through without being
// read.
TEST_F(LibraryViewTest, TheNoteEditorGetsTheStoredNoteAndSavesTheCopyThenTheNote)
{
    const QByteArray unreadable("\xff\xfe not a drawing at all", 24);
    ASSERT_TRUE(
        test::await(learningStore->saveNote(lernit(2).id(), QStringLiteral("  Kept as typed  "), unreadable)).ok());
    router.setPendingLibrarySection(Section::Notes);
    LibraryView *view = makeView();
    QTest::mouseClick(child(view, QStringLiteral("edit-note-%1").arg(lernit(2).id())), Qt::LeftButton);
    settle();
    ASSERT_EQ(editorRequests->size(), 1);
    // A copy of the request, so its onSave can still be called below whatever happens to the list.
    study::StudyNoteEditorRequest request = editorRequests->first();
    EXPECT_EQ(request.lernit.id(), lernit(2).id());
    // The spaces at both ends are still there: nothing trims the text on its way to the editor.
    EXPECT_EQ(request.initialBodyText, QStringLiteral("  Kept as typed  "));
    EXPECT_EQ(request.initialDrawing, std::optional<QByteArray>(unreadable));
    ASSERT_NE(view->noteEditor(), nullptr);

    // A second tap while it is open opens no second editor.
    QTest::mouseClick(child(view, QStringLiteral("edit-note-%1").arg(lernit(2).id())), Qt::LeftButton);
    EXPECT_EQ(editorRequests->size(), 1);

    // Saving stores the Lernit's copy, then the note with the bytes as handed over.
    const std::optional<QString> saved = test::await(request.onSave(QStringLiteral("New text"), unreadable));
    // No value means the save succeeded; a sentence would be shown by the editor.
    EXPECT_EQ(saved, std::nullopt);
    const auto record = learningStore->record(lernit(2).id());
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->typedNote, QStringLiteral("New text"));
    EXPECT_EQ(record->pencilDrawingData, std::optional<QByteArray>(unreadable));
    // The note was stored without a copy of its Lernit being given, and saving through the editor
    // adds it, so the note can still find its Lernit when the catalogue does not have it.
    EXPECT_EQ(record->lernitSnapshot, learning::LernitSnapshot::of(lernit(2)));

    // A copy that cannot be stored stops the save: the note stays as it was and the editor gets
    // the store's sentence.
    const QString file = folder.path() + "/data/VarnelLearning/learning.json";
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file + "/blocked"));
    catalogue::Lernit::Fields renamed = lernit(2).fields();
    // The new title makes this copy differ from the one stored a moment ago, so there is something
    // to write.
    renamed.title = QStringLiteral("Renamed");
    const std::optional<QString> failed
        = test::await(LibraryModel::saveNote(learningStore.get(), catalogue::Lernit(renamed), "Lost", std::nullopt));
    ASSERT_TRUE(failed.has_value());
    EXPECT_FALSE(failed->isEmpty());
    // The text Lost never reached the record: the save ended at the copy and did not go on to the
    // note.
    EXPECT_EQ(learningStore->record(lernit(2).id())->typedNote, QStringLiteral("New text"));
}

// With 2000 files the grid counts all of them but builds widgets only for those near the visible
// part. Other tests may therefore ask cardAt only for rows that are in view.
TEST_F(LibraryViewTest, LongListsMakeOnlyTheRowsInView)
{
    QList<learning::DownloadedComponentRecord> records;
    for (int i = 0; i < 2000; ++i)
        records.append(
            fileRecord(700000 + i, QStringLiteral("Lernit %1").arg(i), 1, QStringLiteral("File %1").arg(i), 4));
    writeFiles(records);
    router.setPendingLibrarySection(Section::Files);
    LibraryView *view = makeView();
    auto *rows = child<screens::VirtualCardGrid>(view, "library-downloads");
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->count(), 2000);
    EXPECT_GT(rows->materializedCount(), 0);
    // An upper bound with room to spare: a window 900 high shows far fewer than 60 rows, while
    // building all 2000 would fail clearly.
    EXPECT_LT(rows->materializedCount(), 60);
    view->scrollArea()->verticalScrollBar()->setValue(view->scrollArea()->verticalScrollBar()->maximum());
    settle();
    EXPECT_NE(rows->cardAt(1999), nullptr);
    // Null once the row has scrolled out of view, so rows are given up again and do not pile up
    // while scrolling.
    EXPECT_EQ(rows->cardAt(0), nullptr);
}

// The margin is 32 in the regular layout and 20 in the narrow one, and has to change on resizing
// without a new view. On a very wide window the column stops growing.
TEST_F(LibraryViewTest, PaddingsFollowTheWidth)
{
    LibraryView *view = makeView(QSize(1100, 800));
    EXPECT_TRUE(view->isRegularWidth());
    EXPECT_EQ(view->scrollArea()->column()->contentsMargins().left(), 32);
    window->resize(600, 800);
    settle();
    EXPECT_FALSE(view->isRegularWidth());
    EXPECT_EQ(view->scrollArea()->column()->contentsMargins().left(), 20);
    window->resize(2400, 800);
    settle();
    // At a width of 2400 the column may take at most 1180, which keeps lines of text from becoming
    // too long to read.
    EXPECT_LE(view->scrollArea()->columnWidget()->width(), 1180);
}

} // namespace
