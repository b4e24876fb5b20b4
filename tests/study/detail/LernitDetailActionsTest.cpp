// The Lernit page's own actions through its widgets: the bookmark, the study status, the note
// editor's save, the saved-details card, outside pages, the layout choice, the About fold, the
// certificate block and the placeholder of a web page.

#include "DetailPageFixture.h"
#include "account/AccountEnrolments.h"
#include "core/DetachedTasks.h"
#include "study/detail/BrevixRow.h"
#include "study/detail/BrevixSection.h"
#include "study/detail/LearningStatusLabel.h"
#include "study/detail/LernitAboutSection.h"
#include "study/detail/LernitStudySection.h"
#include "study/detail/PrimaryStudyArea.h"
#include "study/detail/SavedDetailsToggle.h"
#include "study/detail/VarnelInAppBrowser.h"
#include "ui/DynamicTypeSize.h"
#include "ui/views/AlertDialog.h"
#include "ui/views/CardButton.h"
#include "ui/views/SymbolButton.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

using namespace detailtest;

namespace {

// The least note editor: a text, a Save that hands over the text and the ink it was given, and a
// message line for a failed save; it closes itself once saved.
class TestNoteEditor : public QWidget
{
public:
    // The request is moved in and kept whole, because save() later needs its callback and its ink.
    // The text starts as the stored note, so a test that leaves it alone saves the old words
    // again, trimmed.
    explicit TestNoteEditor(study::StudyNoteEditorRequest request) : m_request(std::move(request))
    {
        setObjectName(QStringLiteral("test-note-editor"));
        // Closing the widget also deletes it, which is how a test learns through its QPointer that
        // a save succeeded.
        setAttribute(Qt::WA_DeleteOnClose);
        text = m_request.initialBodyText;
    }

    // Starts the page's save callback as a detached task and returns at once. The outcome arrives
    // later through the event loop, so a caller has to wait on saving, on failure or on the
    // editor's deletion.
    void save()
    {
        // Set before the task starts, so a wait for saving to turn false cannot end before the
        // answer is in.
        saving = true;
        // The text is trimmed here, so "  New text \n" is handed over as "New text". The ink goes
        // back exactly as it came, without being read.
        core::startDetached(this, m_request.onSave(text.trimmed(), m_request.initialDrawing),
            [](TestNoteEditor *self, std::optional<QString> failure) {
                // An empty optional means the save succeeded. A message keeps the editor open with
                // its text, so the test can read both.
                self->saving = false;
                self->failure = failure;
                if (!failure)
                    self->close();
            });
    }

    const study::StudyNoteEditorRequest &request() const { return m_request; }

    // Tests write straight into this field in place of typing.
    QString text;
    bool saving = false;
    // Empty both before the first save ends and after a successful one, so it says something only
    // once saving is false again.
    std::optional<QString> failure;

private:
    study::StudyNoteEditorRequest m_request;
};

// Gives the shared page fixture a note editor: the page's requests for one reach TestNoteEditor,
// and the latest one made is kept for the test to drive.
class LernitDetailActions : public DetailPageFixture
{
protected:
    void SetUp() override
    {
        DetailPageFixture::SetUp();
        // The fixture's navigator opens no editor until this is set, so it is in place before any
        // test opens a page.
        navigator.notes = [this](study::StudyNoteEditorRequest request, QWidget *) -> QWidget * {
            editor = new TestNoteEditor(std::move(request));
            return editor;
        };
    }

    // Turns null when the editor is deleted. Since a successful save closes the editor and closing
    // deletes it, waiting for null means waiting for a finished save.
    QPointer<TestNoteEditor> editor;
};

} // namespace

// Follows one bookmark through both directions: the click writes to the learning store, and the
// button then takes its symbol, colour and spoken name from the new state.
TEST_F(LernitDetailActions, BookmarkingCreatesTheRecordWithItsSnapshotAndTogglesBack)
{
    makeSession(Start::SignedOut);
    open(catalogueLernit(1003));
    waitForPage();
    ui::SymbolButton *bookmark = page->bookmarkButton();
    EXPECT_EQ(bookmark->accessibleName(), QStringLiteral("Bookmark Lernit"));
    EXPECT_EQ(bookmark->symbol(), QStringLiteral("bookmark"));
    QTest::mouseClick(bookmark, Qt::LeftButton);
    // The write ends some time after the click and there is no record before it, so the wait
    // checks that the record exists before reading its flag.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return learningStore->record(1003) && learningStore->record(1003)->isBookmarked; }, 5000));
    settle();
    EXPECT_TRUE(learningStore->record(1003)->lernitSnapshot.has_value());
    EXPECT_EQ(bookmark->symbol(), QStringLiteral("bookmark.fill"));
    EXPECT_EQ(bookmark->color(), ui::NamedColor::VAccentText);
    EXPECT_EQ(bookmark->accessibleName(), QStringLiteral("Remove Bookmark"));
    QTest::mouseClick(bookmark, Qt::LeftButton);
    // Removing the bookmark clears the flag but keeps the record, which is why it is read here
    // without checking that it exists.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !learningStore->record(1003)->isBookmarked; }, 5000));
}

TEST_F(LernitDetailActions, BlockedLearningFilesShowTheAlertAndChangeNothing)
{
    makeSession(Start::SignedOut);
    // Has to come before open(): it replaces the learning store, and the page is handed a
    // reference to the store that exists when it opens.
    blockLearningWrites();
    open(catalogueLernit(1003));
    waitForPage();
    QTest::mouseClick(page->bookmarkButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->errorAlert() && page->errorAlert()->isVisible(); }, 5000));
    ui::AlertDialog *alert = page->errorAlert();
    EXPECT_EQ(alert->title(), QStringLiteral("Couldn\u2019t update Lernit"));
    // 99 is the schemaVersion that blockLearningWrites() put into learning.json, so the alert must
    // carry the store's own message and not a general one.
    EXPECT_EQ(alert->message(), learning::LearningPersistenceError::unsupportedSchemaVersion(99, 2).message());
    EXPECT_EQ(page->bookmarkButton()->symbol(), QStringLiteral("bookmark"));
    // Pressing OK must clear the model's message as well as the alert. The next step waits for a
    // new message and would end at once on a leftover one.
    QTest::mouseClick(alert->findChild<QPushButton *>(QStringLiteral("lernit-error-alert-ok")), Qt::LeftButton);
    settle();
    EXPECT_FALSE(page->model().errorMessage().has_value());

    // The status keeps its old value.
    page->studySection()->statusMenu()->findChild<QAction *>(QStringLiteral("lernit-status-completed"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->model().errorMessage().has_value(); }, 5000));
    settle();
    EXPECT_EQ(page->studySection()->statusLabel()->text(), QStringLiteral("Not started"));
    // Neither the refused bookmark nor the refused status may leave a record behind in memory.
    EXPECT_FALSE(learningStore->record(1003).has_value());
}

TEST_F(LernitDetailActions, ChoosingAStatusMovesThePillAndTheCheckMark)
{
    makeSession(Start::SignedOut);
    open(catalogueLernit(1003));
    waitForPage();
    study::LernitStudySection *section = page->studySection();
    EXPECT_EQ(section->statusLabel()->text(), QStringLiteral("Not started"));
    // An action's data holds the name of its symbol: the current status has the check mark, the
    // others have their own, such as "play.circle" for in progress.
    EXPECT_EQ(section->statusMenu()->findChild<QAction *>(QStringLiteral("lernit-status-notStarted"))->data(),
        QStringLiteral("checkmark"));
    section->statusMenu()->findChild<QAction *>(QStringLiteral("lernit-status-completed"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return learningStore->record(1003)
                && learningStore->record(1003)->status == learning::LernitLearningStatus::Completed;
        },
        5000));
    settle();
    // As with a bookmark, the first status written for a Lernit stores its snapshot too.
    EXPECT_TRUE(learningStore->record(1003)->lernitSnapshot.has_value());
    EXPECT_EQ(section->statusLabel()->text(), QStringLiteral("Completed"));
    EXPECT_EQ(section->statusMenu()->findChild<QAction *>(QStringLiteral("lernit-status-completed"))->data(),
        QStringLiteral("checkmark"));
    // The check mark belongs to one status at a time, so a status that was not chosen shows its
    // own symbol.
    EXPECT_EQ(section->statusMenu()->findChild<QAction *>(QStringLiteral("lernit-status-inProgress"))->data(),
        QStringLiteral("play.circle"));
}

// Until the learner picks a status, the pill is worked out from finished components: none of three
// reads "Not started", one reads "In progress", all three read "Completed".
TEST_F(LernitDetailActions, PillFollowsFinishedComponentsUntilTheLearnerChooses)
{
    makeSession(Start::SignedIn);
    setComponents(1003,
        {component(31, QStringLiteral("pdf")), component(32, QStringLiteral("video")),
            component(33, QStringLiteral("link"))});
    open(catalogueLernit(1003));
    waitForPage();
    const QList<catalogue::LernitComponent> components = page->model().components();
    ASSERT_EQ(components.size(), 3);
    study::LernitStudySection *section = page->studySection();
    // Finishes a component in the way its kind allows: a video by reaching 600 of 600, a document
    // by reaching page 1 of 1, anything else by a mark set by hand.
    const auto finish = [&](const catalogue::LernitComponent &component) {
        const learning::LearningPositionKey key {std::nullopt, 1003, component.id};
        using Write = learning::LearningPositionStore::Write;
        if (component.isVideo())
            ASSERT_TRUE(positions->recordVideoProgress(key, component, Write::Now, 600, 600).ok());
        else if (component.isDocument())
            ASSERT_TRUE(positions->recordDocumentPage(key, component, Write::Now, 1, 1).ok());
        else
            ASSERT_TRUE(positions->setManualCompletion(key, component, Write::Now, true).ok());
        // Checks the store's own verdict first, so a wrong pill below points at the page and not
        // at a position that was not complete.
        ASSERT_TRUE(positions->position(key)->isComplete());
    };

    struct Case
    {
        // A running total, not the number to add for this case.
        qsizetype finished;
        const char *pill;
    };
    const QList<Case> cases {{0, "Not started"}, {1, "In progress"}, {components.size(), "Completed"}};
    // Kept outside the loop so each case finishes just the components still missing: the second
    // case finishes index 0, the third finishes indexes 1 and 2.
    qsizetype done = 0;
    for (const Case &c : cases) {
        for (; done < c.finished; ++done)
            finish(components.at(done));
        settle();
        EXPECT_EQ(section->statusLabel()->text(), QString::fromUtf8(c.pill)) << c.finished << " finished";
        // The action is looked up by the model's current status, so the menu's check mark is held
        // to the same status as the model at each step.
        EXPECT_EQ(section->statusMenu()
                      ->findChild<QAction *>(
                          QStringLiteral("lernit-status-") + learning::rawValue(page->model().learningStatus()))
                      ->data(),
            QStringLiteral("checkmark"));
    }

    // Once the learner picks a label it is theirs, whatever the progress says.
    section->statusMenu()->findChild<QAction *>(QStringLiteral("lernit-status-inProgress"))->trigger();
    // The time of the status update is what shows that the learner made a choice, so the wait
    // looks for it and not merely for a record.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return learningStore->record(1003) && learningStore->record(1003)->statusUpdatedAt; }, 5000));
    settle();
    // All three components are finished, so progress alone would say "Completed"; the chosen label
    // has to win.
    EXPECT_EQ(section->statusLabel()->text(), QStringLiteral("In progress"));
}

// The two note buttons judge the same stored note differently. A text of three blanks still reads
// as "Add personal note" in the study section, while the study area already offers "Open note".
TEST_F(LernitDetailActions, NoteLabelsFollowTheirTwoRules)
{
    makeSession(Start::SignedOut);
    ASSERT_TRUE(test::await(learningStore->saveNote(1003, QStringLiteral("   "), std::nullopt)).ok());
    open(catalogueLernit(1003));
    waitForPage();
    EXPECT_EQ(page->studySection()->noteTitle(), QStringLiteral("Add personal note"));
    EXPECT_FALSE(page->studySection()->showsHandwritingMark());
    EXPECT_EQ(page->studyArea()->noteButton()->text(), QStringLiteral("Open note"));

    // Ink without any text counts as a note for the study section. The page is already open, so
    // its labels must follow the store's change.
    ASSERT_TRUE(test::await(learningStore->saveNote(1003, QString(), QByteArray("ink"))).ok());
    settle();
    EXPECT_EQ(page->studySection()->noteTitle(), QStringLiteral("Edit personal note"));
    EXPECT_TRUE(page->studySection()->showsHandwritingMark());
    EXPECT_EQ(page->studySection()->noteButton()->accessibleName(),
        QStringLiteral("Edit personal note, Includes handwriting"));
}

TEST_F(LernitDetailActions, TheEditorSavesTheSnapshotThenTheNoteAndKeepsUnreadableInk)
{
    makeSession(Start::SignedOut);
    // The length is given because the first byte is zero and would otherwise end the string: 2 odd
    // bytes and 14 characters of text make 16.
    const QByteArray unreadable("\x00\xff not a drawing", 16);
    ASSERT_TRUE(test::await(learningStore->saveNote(1003, QStringLiteral("Old"), unreadable)).ok());
    open(catalogueLernit(1003));
    waitForPage();
    QTest::mouseClick(page->studySection()->noteButton(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->request().initialBodyText, QStringLiteral("Old"));
    EXPECT_EQ(editor->request().initialDrawing, unreadable); // handed over as stored
    // The blanks and the line break around the text show that the trimmed form is what gets
    // stored.
    editor->text = QStringLiteral("  New text \n");
    editor->save();
    // A failed save would leave the editor open and let this run into its time limit, so getting
    // past it proves that the save succeeded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor; }, 5000));
    const auto record = learningStore->record(1003);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->typedNote, QStringLiteral("New text"));
    EXPECT_EQ(record->pencilDrawingData, unreadable);
    // The note stored at the start had an id, a text and ink but no Lernit, so the snapshot must
    // have come from the page.
    EXPECT_TRUE(record->lernitSnapshot.has_value());
}

// The refusal goes back through the callback's result, so the learner sees it beside the text that
// was not saved, while the page's own alert stays away.
TEST_F(LernitDetailActions, AFailedNoteSaveGoesBackToTheEditorNotToThePage)
{
    makeSession(Start::SignedOut);
    blockLearningWrites();
    open(catalogueLernit(1003));
    waitForPage();
    QTest::mouseClick(page->studyArea()->noteButton(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(editor);
    editor->text = QStringLiteral("Lost?");
    editor->save();
    // The editor must still exist: one that closed despite the failure would make this wait time
    // out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor && !editor->saving; }, 5000));
    ASSERT_TRUE(editor->failure.has_value());
    EXPECT_EQ(*editor->failure, learning::LearningPersistenceError::unsupportedSchemaVersion(99, 2).message());
    EXPECT_TRUE(editor->isVisible());
    // The page's alert goes with this message, so an empty one means that the failure was reported
    // once, in the editor.
    EXPECT_FALSE(page->model().errorMessage().has_value());
    // Only a successful save closes this editor by itself, so after a failure the test has to
    // close it.
    editor->close();
}

// Takes the card through its states: not saved, saved with its cover, asking before removal, and
// saved with a cover that failed, where a press means retry.
TEST_F(LernitDetailActions, TheSavedDetailsCardSavesAsksBeforeRemovingAndRetriesAFailedCover)
{
    makeSession(Start::SignedOut);
    loadCatalogue();
    open(catalogueLernit(1003));
    waitForPage();
    study::SavedDetailsToggle *card = page->savedDetailsToggle();
    EXPECT_EQ(card->objectName(), QStringLiteral("offline-toggle-button"));
    EXPECT_EQ(card->title(), QStringLiteral("Save Lernit details"));
    EXPECT_EQ(card->symbol(), QStringLiteral("arrow.down.circle.fill"));
    EXPECT_EQ(card->border(), ui::NamedColor::VControlBorder);
    EXPECT_EQ(card->hint(), QStringLiteral("Saves the description and available cover on this device"));
    QTest::mouseClick(card, Qt::LeftButton);
    // Checked without running the event loop: the details are saved within the click, while the
    // cover is fetched from the server afterwards.
    EXPECT_TRUE(offline->isSaved(1003));
    settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return offline->coverIDs().contains(1003); }, 20000));
    settle();
    // This title stands for details and cover together. With the cover missing the card says
    // "Details saved" instead, as the last part of the test shows.
    EXPECT_EQ(card->title(), QStringLiteral("Details saved on this device"));
    EXPECT_EQ(card->border(), ui::NamedColor::VSuccess);
    EXPECT_DOUBLE_EQ(card->borderOpacity(), 0.55);
    EXPECT_TRUE(card->isEnabled());

    // On a saved Lernit with its cover the same press asks for removal, so the details must
    // survive both the question and a cancel.
    QTest::mouseClick(card, Qt::LeftButton);
    settle();
    ui::AlertDialog *confirm = page->removeConfirmation();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->title(), QStringLiteral("Remove saved details?"));
    EXPECT_EQ(confirm->message(), QStringLiteral("The Lernit stays available online."));
    QTest::mouseClick(confirm->findChild<QPushButton *>(QStringLiteral("lernit-remove-cancel-button")), Qt::LeftButton);
    settle();
    EXPECT_TRUE(offline->isSaved(1003));
    QTest::mouseClick(card, Qt::LeftButton);
    settle();
    ASSERT_NE(page->removeConfirmation(), nullptr);
    QTest::mouseClick(
        page->removeConfirmation()->findChild<QPushButton *>(QStringLiteral("lernit-remove-confirm-button")),
        Qt::LeftButton);
    settle();
    EXPECT_FALSE(offline->isSaved(1003));
    EXPECT_EQ(card->title(), QStringLiteral("Save Lernit details"));

    // A cover that cannot be fetched: the card offers a retry, never the removal.
    catalogue::Lernit::Fields fields = catalogueLernit(1004).fields();
    // The cover address leads to no picture, so the fetch fails while the details themselves can
    // still be saved.
    fields.imageURL = server.url(QStringLiteral("/files/missing"));
    // The first page goes before open() makes the next; from here until then the page pointer must
    // not be used.
    window.reset();
    open(catalogue::Lernit(fields));
    waitForPage();
    // Saved through the store and not through the card, so the open page has to notice a change it
    // did not make.
    ASSERT_TRUE(offline->save(catalogue::Lernit(fields)).ok());
    ASSERT_TRUE(QTest::qWaitFor([&] { return offline->failedCoverIDs().contains(1004); }, 20000));
    settle();
    card = page->savedDetailsToggle();
    EXPECT_EQ(card->title(), QStringLiteral("Details saved"));
    EXPECT_TRUE(card->showsRetrySymbol());
    EXPECT_EQ(card->hint(), QStringLiteral("Retries the preview cover download"));
    EXPECT_EQ(card->border(), ui::NamedColor::VControlBorder);
    QTest::mouseClick(card, Qt::LeftButton);
    settle();
    EXPECT_EQ(page->removeConfirmation(), nullptr);
    // The retry may still be running or may have failed again by now, and both are fine. What
    // counts is that the press started no removal.
    EXPECT_TRUE(offline->downloadingIDs().contains(1004) || offline->failedCoverIDs().contains(1004));
}

TEST_F(LernitDetailActions, AFailedSaveShowsTheAlertAndTheCardStillOffersSaving)
{
    makeSession(Start::SignedOut);
    // An ordinary file now has the name of the library's parent folder, so the folder
    // "blocked/offline" cannot be created and saving fails.
    QFile blocker(folder.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Replaced before open(), because the page is given a reference to whichever library exists at
    // that moment.
    offline = std::make_unique<learning::OfflineLibrary>(&http, folder.filePath("blocked/offline"));
    open(catalogueLernit(1003));
    waitForPage();
    QTest::mouseClick(page->savedDetailsToggle(), Qt::LeftButton);
    settle();
    ASSERT_NE(page->errorAlert(), nullptr);
    EXPECT_FALSE(page->errorAlert()->message().isEmpty());
    EXPECT_FALSE(offline->isSaved(1003));
    EXPECT_EQ(page->savedDetailsToggle()->title(), QStringLiteral("Save Lernit details"));
}

TEST_F(LernitDetailActions, SavedDetailsFollowTheCatalogueButAStandInNeverReplacesThem)
{
    makeSession(Start::SignedOut);
    loadCatalogue();
    // Saved earlier, with a description the catalogue has since changed.
    catalogue::Lernit::Fields older = catalogueLernit(1003).fields();
    older.description = QStringLiteral("Saved long ago");
    older.instructorName = QStringLiteral("Kept Instructor");
    ASSERT_TRUE(offline->save(catalogue::Lernit(older)).ok());
    open(catalogueLernit(1003));
    waitForPage();
    const catalogue::Lernit refreshed = offline->record(1003)->lernit;
    EXPECT_NE(refreshed.description(), QStringLiteral("Saved long ago"));
    const catalogue::Lernit saved(older);
    // The saved copy should equal what the page displays merged with the older saved one, so the
    // expectation is built by the same merge.
    EXPECT_EQ(refreshed, page->model().displayedLernit().merged(&saved));

    // A bookmark's stand-in for a Lernit the platform does not know (its detail request fails).
    window.reset();
    catalogue::Lernit::Fields known;
    known.id = 424242;
    known.title = QStringLiteral("Full saved title");
    known.description = QStringLiteral("Saved description");
    ASSERT_TRUE(offline->save(catalogue::Lernit(known)).ok());
    // The full copy goes into both stores, since opening the page could overwrite the saved
    // details as well as the learning snapshot.
    ASSERT_TRUE(test::await(learningStore->saveSnapshot(catalogue::Lernit(known))).ok());
    catalogue::Lernit::Fields standIn;
    standIn.id = 424242;
    standIn.title = QStringLiteral("Bookmark title");
    open(catalogue::Lernit(standIn));
    waitForPage();
    // Without this wait the checks below could pass simply because a late overwrite had not
    // happened yet.
    ASSERT_TRUE(waitForDetachedWork()); // the page's writes of the saved details and the opening
    EXPECT_EQ(offline->record(424242)->lernit.description(), QStringLiteral("Saved description"));
    EXPECT_EQ(learningStore->record(424242)->lernitSnapshot->description, QStringLiteral("Saved description"));
    // The opening itself is still recorded; only the snapshot is left as it was.
    EXPECT_TRUE(learningStore->record(424242)->lastOpenedAt.has_value());
}

TEST_F(LernitDetailActions, OutsidePagesOpenEachTimeAndOnlyWebAddressesLeave)
{
    makeSession(Start::SignedOut);
    catalogue::Lernit::Fields fields = catalogueLernit(1003).fields();
    fields.instructorName = QStringLiteral("Ada"); // detailed already: the page shows it as given
    // A row is named after the last part of the path. The second address ends in a slash, which is
    // passed over, so it reads "second".
    fields.brevixURLs = {QUrl(QStringLiteral("https://code.varnel.example/a/first.py")),
        QUrl(QStringLiteral("https://code.varnel.example/b/second/"))};
    open(catalogue::Lernit(fields));
    waitForPage();
    const QList<study::BrevixRow *> &rows = page->brevixes()->rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(page->brevixes()->isVisible());
    EXPECT_EQ(rows.at(0)->accessibleName(), QStringLiteral("Open Brevix first.py"));
    EXPECT_EQ(rows.at(1)->accessibleName(), QStringLiteral("Open Brevix second"));
    QTest::mouseClick(rows.at(0), Qt::LeftButton);
    // A repeated press on the same row must open the page again, so three clicks give three
    // addresses, the first two alike.
    QTest::mouseClick(rows.at(0), Qt::LeftButton);
    QTest::mouseClick(rows.at(1), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened.at(0), fields.brevixURLs.at(0));
    EXPECT_EQ(opened.at(1), fields.brevixURLs.at(0));
    EXPECT_EQ(opened.at(2), fields.brevixURLs.at(1));

    // Each address breaks the rule in its own way: three have a scheme other than the web's, and
    // the https one has no host.
    for (const char *odd : {"file:///etc/passwd", "javascript:alert(1)", "https:///nohost", "x-varnel://run"})
        page->model().openWebPage(QUrl(QString::fromLatin1(odd)));
    EXPECT_EQ(opened.size(), 3);
    // A refused address must not be kept as a destination inside the app either.
    EXPECT_FALSE(page->model().webPageOpener().destination().has_value());
}

// Width picks the layout at ordinary text sizes: 1200 gives two columns' worth of room and the
// wide form, 760 a single column. A very large text size overrides width, even at 1400.
TEST_F(LernitDetailActions, LayoutFollowsWidthAndTextSize)
{
    makeSession(Start::SignedOut);
    open(catalogueLernit(1003), {1200, 900});
    waitForPage();
    EXPECT_EQ(page->arrangement(), study::LernitDetailView::Arrangement::Wide);
    EXPECT_EQ(page->coverHeight(), 228);
    EXPECT_EQ(page->sidePadding(), 32);
    window->resize(760, 900);
    settle();
    EXPECT_EQ(page->arrangement(), study::LernitDetailView::Arrangement::SingleColumn);
    EXPECT_EQ(page->coverHeight(), 220);
    EXPECT_EQ(page->sidePadding(), 32);

    // Text size is a setting of the whole process, not of this window, so the last line of the
    // test sets it back to Large for the tests that follow.
    ui::setCurrentDynamicTypeSize(ui::DynamicTypeSize::Accessibility2);
    window->resize(1400, 900);
    settle();
    EXPECT_EQ(page->arrangement(), study::LernitDetailView::Arrangement::SingleColumn);
    EXPECT_EQ(page->coverHeight(), 168);
    EXPECT_EQ(page->sidePadding(), 20);
    ui::setCurrentDynamicTypeSize(ui::DynamicTypeSize::Large);
}

// Checks both sides of the limit: 320 characters are shown whole without a toggle, while 321 are
// cut to 8 lines until the learner unfolds them.
TEST_F(LernitDetailActions, TheAboutTextFoldsAt321CharactersAndUnfolds)
{
    makeSession(Start::SignedOut);
    catalogue::Lernit::Fields fields = catalogueLernit(1003).fields();
    // With an instructor's name the Lernit counts as detailed, so the page shows the description
    // given here and the character counts hold.
    fields.instructorName = QStringLiteral("Ada");
    fields.description = QString(320, u'a');
    open(catalogue::Lernit(fields));
    waitForPage();
    EXPECT_FALSE(page->about()->isCollapsible());
    // A limit of 0 means that the text is not cut at all, the same value an unfolded text has
    // below.
    EXPECT_EQ(page->about()->shownLineLimit(), 0);
    EXPECT_FALSE(find<QWidget>(QStringLiteral("lernit-description-toggle"))->isVisible());

    window.reset();
    fields.description = QString(321, u'a');
    open(catalogue::Lernit(fields));
    waitForPage();
    EXPECT_TRUE(page->about()->isCollapsible());
    EXPECT_EQ(page->about()->shownLineLimit(), 8);
    auto *toggle = find<QAbstractButton>(QStringLiteral("lernit-description-toggle"));
    ASSERT_TRUE(toggle->isVisible());
    EXPECT_EQ(toggle->text(), QStringLiteral("Show more"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(page->about()->shownLineLimit(), 0);
    EXPECT_EQ(toggle->text(), QStringLiteral("Show less"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(page->about()->shownLineLimit(), 8);

    window.reset();
    // An empty description hides the whole section, heading included, and not just the toggle.
    fields.description.clear();
    open(catalogue::Lernit(fields));
    waitForPage();
    EXPECT_FALSE(page->about()->isVisible());
}

// The section goes through three states: enrolled with nothing to show, a quiz still to pass, and
// a certificate that takes the quiz's place.
TEST_F(LernitDetailActions, CertificateAndQuizCardsFollowTheEnrolment)
{
    setEnrolled({1003});
    makeSession(Start::SignedIn);
    open(catalogueLernit(1003));
    waitForPage();
    // Being enrolled is not enough: with neither a quiz address nor a passed certificate the
    // section stays hidden.
    EXPECT_FALSE(page->certificateSection()->isVisible());

    const QUrl quiz(QStringLiteral("https://varnel.example/quiz/1003"));
    catalogue::LernitCertificate bare;
    // This is a working copy of the session's enrolments. Changes to it reach the page only when
    // applyEnrolments() hands it back.
    account::AccountEnrolments enrolments = auth->enrolments();
    catalogue::Lernit::Fields fields = catalogueLernit(1003).fields();
    fields.quizURLs = {quiz};
    // A certificate left at its defaults is not a passed one, so the quiz address beside it brings
    // up the quiz card.
    enrolments.applyLernitEnrolments({{catalogue::Lernit(fields), bare}});
    auth->applyEnrolments(enrolments);
    settle();
    ASSERT_TRUE(auth->quizURLForLernit(1003).has_value());
    ASSERT_NE(find<QWidget>(QStringLiteral("lernit-quiz")), nullptr);
    EXPECT_EQ(find<QWidget>(QStringLiteral("lernit-certificate")), nullptr);
    QTest::mouseClick(find<QWidget>(QStringLiteral("lernit-quiz"))->findChild<QAbstractButton *>(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), quiz);

    catalogue::LernitCertificate passed;
    passed.passed = true;
    passed.quizScore = 90;
    // The same Lernit is applied again, now as passed with a score of 90, and the certificate must
    // replace the quiz card rather than join it.
    enrolments.applyLernitEnrolments({{catalogue::Lernit(fields), passed}});
    auth->applyEnrolments(enrolments);
    settle();
    ASSERT_NE(find<QWidget>(QStringLiteral("lernit-certificate")), nullptr);
    EXPECT_EQ(find<QWidget>(QStringLiteral("lernit-quiz")), nullptr);
    // Once passed, the certificate card must not offer the quiz through a button of its own
    // either.
    EXPECT_EQ(
        find<QWidget>(QStringLiteral("lernit-certificate"))->findChild<QWidget *>(QStringLiteral("open-quiz-button")),
        nullptr);
}

TEST(VarnelInAppBrowser, OpensOnceOnItsOwnAndAgainOnEveryPress)
{
    QList<QUrl> opened;
    // The opener is shared by the whole process, so the one it replaces is kept and put back at
    // the end.
    const ui::ExternalUrlOpener previous = ui::setExternalUrlOpener([&](const QUrl &url) { opened.append(url); });
    {
        study::VarnelInAppBrowser browser(QUrl(QStringLiteral("https://varnel.example/course/7-intro?x=1")));
        EXPECT_EQ(browser.hostText(), QStringLiteral("varnel.example"));
        browser.show();
        QApplication::processEvents();
        // The first showing opens the address without a press; hiding and showing again must not
        // repeat it.
        ASSERT_EQ(opened.size(), 1);
        browser.hide();
        browser.show();
        QApplication::processEvents();
        EXPECT_EQ(opened.size(), 1);
        // A new address is just remembered. The two presses below then open it, which takes the
        // count from 1 to 3.
        browser.setUrl(QUrl(QStringLiteral("https://other.example/page")));
        EXPECT_EQ(opened.size(), 1);
        auto *again = browser.findChild<QPushButton *>(QStringLiteral("varnel-in-app-browser-open-again"));
        QTest::mouseClick(again, Qt::LeftButton);
        QTest::mouseClick(again, Qt::LeftButton);
        ASSERT_EQ(opened.size(), 3);
        EXPECT_EQ(opened.at(2), QUrl(QStringLiteral("https://other.example/page")));
        int done = 0;
        QObject::connect(&browser, &study::VarnelInAppBrowser::doneRequested, [&] { ++done; });
        QTest::mouseClick(
            browser.findChild<QPushButton *>(QStringLiteral("varnel-in-app-browser-done")), Qt::LeftButton);
        EXPECT_EQ(done, 1);
        // A file address has no host to show, so the line falls back to the full address.
        EXPECT_EQ(study::VarnelInAppBrowser::hostLine(QUrl(QStringLiteral("file:///tmp/a.html"))),
            QStringLiteral("file:///tmp/a.html"));
    }
    {
        study::VarnelInAppBrowser local(QUrl(QStringLiteral("file:///tmp/a.html")));
        local.show();
        QApplication::processEvents();
        EXPECT_EQ(opened.size(), 3); // never handed to the desktop
    }
    // The opener installed above writes to this test's local list, so it must be replaced before
    // that list goes away.
    ui::setExternalUrlOpener(previous);
}
