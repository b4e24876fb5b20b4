// What the Library's rows do, over real stores: the removals with their confirmations and the
// alert (made to fail by a folder where a list file must be written), the bookmark view and the
// study viewer presented over the window, and the note editor's request and save.

#include "LibraryFixture.h"

namespace {

using learner::LibraryModel;
using learner::LibraryView;
using librarytest::LibraryViewTest;
using Section = ui::AppRouter::LibrarySection;

// Walks one removal through three endings in turn: cancelled, confirmed, and confirmed while the
// list cannot be written. Each part starts from the state the one before left, so their order
// matters: two saved Lernits, then one, and that one still there at the end.
TEST_F(LibraryViewTest, SavedDetailsAreRemovedOnlyAfterConfirmingAndAFailureShowsTheAlert)
{
    ASSERT_TRUE(offline->save(lernit(0)).ok());
    ASSERT_TRUE(offline->save(lernit(1)).ok());
    // writeFiles puts a new download store in place of the fixture's. It has to run before
    // makeView, which hands the store of that moment to the view.
    writeFiles({fileRecord(lernit(0).id(), lernit(0).displayTitle(), 11, QStringLiteral("Handout"), 2048)});
    // Set before the view is made, so that it opens on the saved details and the grid below can be
    // found.
    router.setPendingLibrarySection(Section::Details);
    LibraryView *view = makeView();
    auto *grid = child<ui::VirtualCardGrid>(view, "library-saved-details");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->count(), 2);
    // Saved details always carry the offline mark, the newest save first.
    auto *card = static_cast<ui::LernitCard *>(grid->cardAt(0));
    // Lernit 1 was saved last and so stands at index 0. Lernit 0 is the card at index 1, which the
    // removals below choose.
    EXPECT_EQ(card->lernit().id(), lernit(1).id());
    EXPECT_NE(card->findChild<QWidget *>(QStringLiteral("offline-badge")), nullptr);
    saveScreenshots(window.get(), QStringLiteral("library-details"));

    // Cancel keeps everything.
    chooseContextAction(view, grid->cardAt(1), QStringLiteral("Remove Saved Details"));
    // Choosing the action removes nothing yet: the model holds the Lernit's id as pending while
    // the dialog asks, and either answer clears it.
    EXPECT_EQ(view->model().pendingRemovalID(), std::optional<qint64>(lernit(0).id()));
    ui::AlertDialog *dialog = view->openDialog();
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
    // The download belongs to the very Lernit whose details were just removed, so a removal that
    // reached into the download store would show here as 0.
    EXPECT_EQ(downloads->records().size(), 1);
    EXPECT_EQ(view->model().pendingRemovalID(), std::nullopt);
    EXPECT_EQ(view->openDialog(), nullptr);
    // The lists are laid out again here, so the grid is looked up by name afterwards rather than
    // through the earlier pointer.
    redraw(view);
    ASSERT_EQ(child<ui::VirtualCardGrid>(view, "library-saved-details")->count(), 1);

    // A list that cannot be written: a folder stands where it goes.
    const QString list = folder.path() + "/data/VarnelOffline/library.json";
    ASSERT_TRUE(QFile::remove(list));
    // mkpath makes library.json itself a folder, with another inside it. Being non-empty, it
    // cannot be swept aside by a plain delete or rename when the store writes its list.
    ASSERT_TRUE(QDir().mkpath(list + "/blocked"));
    grid = child<ui::VirtualCardGrid>(view, "library-saved-details");
    chooseContextAction(view, grid->cardAt(0), QStringLiteral("Remove Saved Details"));
    QTest::mouseClick(view->openDialog()->confirmButton(), Qt::LeftButton);
    settle();
    // A failed write must leave the store as it was: the details still count as saved, while the
    // pending id is cleared so that the question is over.
    EXPECT_TRUE(offline->isSaved(lernit(1).id()));
    EXPECT_EQ(view->model().pendingRemovalID(), std::nullopt);
    // Asserted rather than expected, because the message is dereferenced further down.
    ASSERT_TRUE(view->model().errorMessage().has_value());
    ui::AlertDialog *alert = view->openDialog();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->objectName(), QStringLiteral("library-error-alert"));
    EXPECT_EQ(alert->title(), QStringLiteral("Couldn\u2019t update Library"));
    EXPECT_EQ(alert->message(), *view->model().errorMessage());
    // The alert shows the store's sentence unchanged, with the path in the platform's own
    // separators. That is why the expected text goes through toNativeSeparators.
    EXPECT_EQ(alert->message(),
        QStringLiteral("\u201c") + QDir::toNativeSeparators(folder.path() + "/data/VarnelOffline/library.json")
            + QStringLiteral("\u201d could not be changed: A folder is in the way of the file."));
    EXPECT_EQ(alert->dismissButton()->text(), QStringLiteral("OK"));
    saveScreenshots(alert, QStringLiteral("library-error-alert"));
    QTest::mouseClick(alert->dismissButton(), Qt::LeftButton);
    settle();
    // Dismissing the alert is what clears the model's message.
    EXPECT_EQ(view->model().errorMessage(), std::nullopt);
    // The confirmation is not asked again.
    EXPECT_EQ(view->openDialog(), nullptr);
}

// Covers the same question for downloaded files, where a removal has two parts that can fail
// separately: the entry in downloads.json and the file itself. The lecture (component 12) is
// removed successfully first; the handout (component 11) then serves both failures.
TEST_F(LibraryViewTest, ADownloadIsRemovedOnlyAfterConfirmingAndAFailureShowsTheAlert)
{
    ASSERT_TRUE(offline->save(lernit(0)).ok());
    writeFiles({fileRecord(lernit(0).id(), lernit(0).displayTitle(), 11, QStringLiteral("Handout"), 2048),
        fileRecord(lernit(1).id(), QStringLiteral("Physics"), 12, QStringLiteral("Lecture"), 1'500'000)});
    router.setPendingLibrarySection(Section::Files);
    LibraryView *view = makeView();
    auto *rows = child<ui::VirtualCardGrid>(view, "library-downloads");
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->count(), 2);
    // Rows are named by Lernit id and component id: %1 takes the Lernit's id, and 12 is the
    // lecture's component.
    QWidget *lecture = child(view, QStringLiteral("download-%1-12").arg(lernit(1).id()));
    ASSERT_NE(lecture, nullptr);
    EXPECT_EQ(lecture->findChild<ui::ClampedText *>("download-title")->text(), QStringLiteral("Lecture"));
    // Sizes are in decimal units: 1,500,000 / 1,000,000 gives 1.5 MB, where units of 1,048,576
    // would give 1.4.
    EXPECT_EQ(
        lecture->findChild<ui::ClampedText *>("download-detail")->text(), QStringLiteral("Physics \u00b7 1.5 MB"));
    saveScreenshots(window.get(), QStringLiteral("library-files"));
    window->resize(600, 900);
    settle();
    saveScreenshots(window.get(), QStringLiteral("library-files-narrow"));

    // The narrow width drew the rows again.
    lecture = child(view, QStringLiteral("download-%1-12").arg(lernit(1).id()));
    chooseContextAction(view, lecture, QStringLiteral("Remove Download"));
    ui::AlertDialog *dialog = view->openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->objectName(), QStringLiteral("library-remove-download"));
    EXPECT_EQ(dialog->title(), QStringLiteral("Remove downloaded file?"));
    EXPECT_EQ(dialog->confirmButton()->text(), QStringLiteral("Remove Download"));
    dialog->reject(); // Escape or closing counts as Cancel
    settle();
    EXPECT_EQ(view->model().pendingDownloadRemoval(), std::nullopt);
    EXPECT_EQ(downloads->records().size(), 2);

    // The row's own "Remove Download" button asks the same question as its menu.
    auto *removeButton = child<QAbstractButton>(view, QStringLiteral("remove-download-%1-12").arg(lernit(1).id()));
    ASSERT_NE(removeButton, nullptr);
    EXPECT_EQ(removeButton->accessibleName(), QStringLiteral("Remove Download"));
    EXPECT_TRUE(removeButton->isVisible());
    QTest::mouseClick(removeButton, Qt::LeftButton);
    settle();
    ASSERT_NE(view->openDialog(), nullptr);
    EXPECT_EQ(view->openDialog()->objectName(), QStringLiteral("library-remove-download"));
    // The pending record is the one whose button was pressed, component 12 and not the handout's
    // 11.
    EXPECT_EQ(view->model().pendingDownloadRemoval()->component.id, 12);
    EXPECT_EQ(view->presentedCover(), nullptr); // the row under the button did not open the file
    QTest::mouseClick(view->openDialog()->confirmButton(), Qt::LeftButton);
    settle();
    // A successful removal takes both the record and the file. The path repeats the name built by
    // fileRecord, "file-<Lernit id>-<component id>.pdf".
    ASSERT_EQ(downloads->records().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(
        folder.path() + "/data/VarnelOffline/Components/Files/file-" + QString::number(lernit(1).id()) + "-12.pdf"));
    // The saved details of the other file's Lernit stay.
    EXPECT_TRUE(offline->isSaved(lernit(0).id()));

    // The list cannot be written: the record stays and the alert says why.
    const QString list = folder.path() + "/data/VarnelOffline/Components/downloads.json";
    ASSERT_TRUE(QFile::remove(list));
    // The same obstacle as for the saved details: downloads.json becomes a non-empty folder.
    ASSERT_TRUE(QDir().mkpath(list + "/blocked"));
    redraw(view);
    chooseContextAction(
        view, child(view, QStringLiteral("download-%1-11").arg(lernit(0).id())), QStringLiteral("Remove Download"));
    QTest::mouseClick(view->openDialog()->confirmButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(downloads->records().size(), 1);
    EXPECT_EQ(view->model().pendingDownloadRemoval(), std::nullopt);
    ui::AlertDialog *alert = view->openDialog();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), QStringLiteral("Couldn\u2019t update Library"));
    EXPECT_TRUE(alert->message().contains(QStringLiteral("downloads.json"))) << alert->message().toStdString();
    alert->reject();
    settle();
    EXPECT_EQ(view->model().errorMessage(), std::nullopt);

    // The list is written but the file cannot be deleted (a folder with something in it stands
    // there): the record goes, and the alert names the file that stayed.
    ASSERT_TRUE(QDir(list).removeRecursively());
    const QString file
        = folder.path() + "/data/VarnelOffline/Components/Files/file-" + QString::number(lernit(0).id()) + "-11.pdf";
    // QFile::remove returns false for a missing file, so this also shows that the failed attempt
    // above left the handout on disk. The list is written before the file is deleted, and a failed
    // write stops the removal there.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file + "/kept"));
    chooseContextAction(
        view, child(view, QStringLiteral("download-%1-11").arg(lernit(0).id())), QStringLiteral("Remove Download"));
    QTest::mouseClick(view->openDialog()->confirmButton(), Qt::LeftButton);
    settle();
    // The record is gone although an alert follows: a file that cannot be deleted does not bring
    // its entry back.
    EXPECT_TRUE(downloads->records().isEmpty());
    alert = view->openDialog();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->objectName(), QStringLiteral("library-error-alert"));
    // Just the start is compared, since the reason after it depends on how the deletion failed.
    EXPECT_TRUE(alert->message().startsWith(
        QStringLiteral("\u201c") + QDir::toNativeSeparators(file) + QStringLiteral("\u201d could not be changed")))
        << alert->message().toStdString();
    QTest::mouseClick(alert->dismissButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(view->model().errorMessage(), std::nullopt);
}

// A message without text is still an error, unlike std::nullopt: the alert opens and supplies its
// own sentence.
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

// Opens two downloads, one without its file and one with it, and checks what the viewer is given:
// the local file, the Lernit's copy from the learning record, and a list holding just the opened
// component.
TEST_F(LibraryViewTest, ADownloadOpensInTheViewerWithAOneComponentContext)
{
    // Lernit 0 has a copy in its record; the other file's Lernit has none, and its file is gone.
    ASSERT_TRUE(test::await(learningStore->saveSnapshot(lernit(0))).ok());
    const learning::DownloadedComponentRecord kept
        = fileRecord(lernit(0).id(), lernit(0).displayTitle(), 11, QStringLiteral("Handout"), 4);
    // The 4 bytes are filler and no real PDF, so the checks stay with the viewer's file address
    // and context and leave the drawn page alone.
    const learning::DownloadedComponentRecord lost
        = fileRecord(880010, QStringLiteral("Lost Lernit"), 12, QStringLiteral("Lecture"), 4);
    writeFiles({kept, lost});
    // Removed after writeFiles has written both, so that the record outlives its file.
    ASSERT_TRUE(QFile::remove(folder.path() + "/data/VarnelOffline/Components/Files/" + lost.localFilename));

    router.setPendingLibrarySection(Section::Files);
    LibraryView *view = makeView();
    view->openDownload(lost);
    settle();
    auto *viewer = qobject_cast<study::LernitComponentViewer *>(view->presentedCover());
    ASSERT_NE(viewer, nullptr);
    // With the file gone there is no local address, yet the viewer still opens. Its title comes
    // from the download record, as no learning record holds a copy of this Lernit.
    EXPECT_EQ(viewer->currentLocalURL(), std::nullopt);
    ASSERT_TRUE(viewer->context().has_value());
    EXPECT_EQ(viewer->context()->lernitID, 880010);
    EXPECT_EQ(viewer->context()->lernitTitle, QStringLiteral("Lost Lernit"));
    EXPECT_EQ(viewer->context()->lernit, std::nullopt);
    EXPECT_EQ(viewer->context()->courseID, std::nullopt);
    EXPECT_EQ(viewer->context()->orderedComponents, QList<catalogue::LernitComponent> {lost.component});
    EXPECT_EQ(viewer->initialAnchor(), std::nullopt);
    viewer->close();
    // The cover must be gone before the next row is tapped, or the wait for a new cover further
    // down would be met by the old one.
    QTRY_VERIFY_WITH_TIMEOUT(view->presentedCover() == nullptr, 30000);

    // Any store change meanwhile draws the list anew, and its rows are made only once it is laid
    // out again: the row is tapped once it is there.
    const QString row = QStringLiteral("download-%1-11").arg(lernit(0).id());
    // The row is looked up by name on each try, as a redraw may replace it, and the null check
    // comes first because it may not exist yet.
    QTRY_VERIFY_WITH_TIMEOUT(child(view, row) && child(view, row)->isVisible(), 30000);
    QTest::mouseClick(child(view, row), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(view->presentedCover() != nullptr, 30000);
    viewer = qobject_cast<study::LernitComponentViewer *>(view->presentedCover());
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(viewer->currentLocalURL().has_value());
    EXPECT_TRUE(viewer->currentLocalURL()->toLocalFile().endsWith(kept.localFilename));
    ASSERT_TRUE(viewer->context()->lernit.has_value());
    EXPECT_EQ(viewer->context()->lernit->id(), lernit(0).id());
    viewer->close();
    QTRY_VERIFY_WITH_TIMEOUT(view->presentedCover() == nullptr, 30000);
}

TEST_F(LibraryViewTest, AnExactPlaceOpensTheBookmarkView)
{
    const learning::AnchoredBookmark place
        = addPlace(0, learning::LearningAnchor::documentPage(11, 4), QStringLiteral("Worksheet"));
    LibraryView *view = makeView();
    // Qt writes a UUID in lower case, while the button's name carries it in upper case without
    // braces.
    const QString id = place.clientID.toString(QUuid::WithoutBraces).toUpper();
    QTest::mouseClick(child(view, QStringLiteral("open-bookmark-") + id), Qt::LeftButton);
    settle();
    auto *shown = qobject_cast<study::BookmarkedStudyView *>(view->presentedCover());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->bookmark().clientID, place.clientID);
    // The bookmark view sits inside the Library's window and is no window of its own.
    EXPECT_EQ(shown->window(), window.get());
    shown->close();
    QTRY_VERIFY_WITH_TIMEOUT(view->presentedCover() == nullptr, 30000);
}

// Follows a note from the store to the editor and back, through the request that the fixture's
// factory records in place of a real editor. The last part calls the model's save directly, to
// make it fail.
TEST_F(LibraryViewTest, TheNoteEditorGetsTheStoredNoteAndSavesTheCopyThenTheNote)
{
    // The length of 24 takes in the 23 characters and the literal's closing zero byte, so the
    // comparisons below also cover a zero byte inside the drawing data.
    const QByteArray unreadable("\xff\xfe not a drawing at all", 24);
    ASSERT_TRUE(
        test::await(learningStore->saveNote(lernit(2).id(), QStringLiteral("  Kept as typed  "), unreadable)).ok());
    router.setPendingLibrarySection(Section::Notes);
    LibraryView *view = makeView();
    QTest::mouseClick(child(view, QStringLiteral("edit-note-%1").arg(lernit(2).id())), Qt::LeftButton);
    settle();
    ASSERT_EQ(editorRequests->size(), 1);
    // A copy of the request, whose onSave is called below just as an editor would call it.
    study::StudyNoteEditorRequest request = editorRequests->first();
    EXPECT_EQ(request.lernit.id(), lernit(2).id());
    EXPECT_EQ(request.initialBodyText, QStringLiteral("  Kept as typed  "));
    EXPECT_EQ(request.initialDrawing, std::optional<QByteArray>(unreadable));
    ASSERT_NE(view->noteEditor(), nullptr);

    // A second tap while it is open opens no second editor.
    QTest::mouseClick(child(view, QStringLiteral("edit-note-%1").arg(lernit(2).id())), Qt::LeftButton);
    EXPECT_EQ(editorRequests->size(), 1);

    // Saving stores the Lernit's copy, then the note with the bytes as handed over.
    const std::optional<QString> saved = test::await(request.onSave(QStringLiteral("New text"), unreadable));
    // An empty optional means that the save succeeded; on failure it holds the sentence to show.
    EXPECT_EQ(saved, std::nullopt);
    const auto record = learningStore->record(lernit(2).id());
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->typedNote, QStringLiteral("New text"));
    EXPECT_EQ(record->pencilDrawingData, std::optional<QByteArray>(unreadable));
    EXPECT_EQ(record->lernitSnapshot, learning::LernitSnapshot::of(lernit(2)));

    // A copy that cannot be stored stops the save: the note stays as it was and the editor gets
    // the store's sentence.
    const QString file = folder.path() + "/data/VarnelLearning/learning.json";
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file + "/blocked"));
    catalogue::Lernit::Fields renamed = lernit(2).fields();
    // The new title makes this copy differ from the one stored by the save above.
    renamed.title = QStringLiteral("Renamed");
    const std::optional<QString> failed
        = test::await(LibraryModel::saveNote(learningStore.get(), catalogue::Lernit(renamed), "Lost", std::nullopt));
    ASSERT_TRUE(failed.has_value());
    EXPECT_FALSE(failed->isEmpty());
    // Had the save gone on to the note after the copy failed, the text here would be "Lost".
    EXPECT_EQ(learningStore->record(lernit(2).id())->typedNote, QStringLiteral("New text"));
}

} // namespace
