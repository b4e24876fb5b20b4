#pragma once

// The Library over real stores: the demo platform's catalogue, learning records, exact-place
// bookmarks, saved details and downloaded files in a temporary folder, with a clock of the
// test's and a note editor factory that records what it was asked to open.

#include "LearningScreensFixture.h"
#include "learner/views/LibraryRows.h"
#include "learner/views/LibrarySectionPicker.h"
#include "learner/views/LibraryView.h"
#include "learning/LernitSnapshot.h"
#include "study/viewer/BookmarkedStudyView.h"
#include "study/viewer/LernitComponentViewer.h"
#include "support/Settle.h"
#include "ui/views/ClampedText.h"
#include "ui/views/ContentUnavailableView.h"
#include "ui/views/LernitCard.h"
#include "ui/views/ScreenScrollArea.h"
#include "ui/views/VirtualCardGrid.h"

#include <QBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>

namespace librarytest {

using learner::LibraryModel;
using learner::LibraryView;
using Section = ui::AppRouter::LibrarySection;

// A clock the test moves by hand.
struct ManualClock
{
    std::shared_ptr<QDateTime> now = std::make_shared<QDateTime>(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    learning::LearningClock clock() const
    {
        return [now = now] { return *now; };
    }
    void advance(int seconds) const { *now = now->addSecs(seconds); }
};

class LibraryViewTest : public learningscreenstest::LearningScreensFixture
{
protected:
    void SetUp() override
    {
        makeLearnerStores();
        // Stores with a clock of the test's, so dates can be equal or ordered at will.
        learningStore = std::make_unique<learning::LearningStore>(folder.path() + "/data", clock.clock());
        bookmarks = std::make_unique<learning::AnchoredBookmarkStore>(folder.path() + "/data", clock.clock());
        test::await(learningStore->whenLoaded());
        test::await(catalog->refresh(catalogue::Force::Yes));
        waitForStores();
    }

    void TearDown() override
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QStringLiteral("recorded-note-editor"))
                widget->close();
        }
        LearningScreensFixture::TearDown();
    }

    // A note editor that records what it was asked to edit.
    study::StudyNoteEditorFactory recordingNoteEditor()
    {
        auto requests = editorRequests;
        return [requests](study::StudyNoteEditorRequest request, QWidget *) -> QWidget * {
            requests->append(std::move(request));
            auto *editor = new QWidget;
            editor->setObjectName(QStringLiteral("recorded-note-editor"));
            editor->setAttribute(Qt::WA_DeleteOnClose);
            return editor;
        };
    }

    LibraryView *makeView(QSize size = QSize(1100, 900))
    {
        navigator.notes = recordingNoteEditor();
        auto *view = new LibraryView(
            {*catalog, *offline, *learningStore, *downloads, *bookmarks, router, authentication(), *positions, covers},
            navigator);
        // The walk that brings the records' copies up to date redraws the lists when it ends:
        // the test starts after it.
        QSignalSpy walked(view, &LibraryView::snapshotsRefreshed);
        inWindow(view, size);
        // It may end while the window is shown, before any wait could begin.
        EXPECT_TRUE(!walked.isEmpty() || walked.wait(30000));
        settle();
        view->rebuild();
        settle();
        return view;
    }

    // The section's body after the redraw a store change asks for. Showing the Library again (after
    // a page was popped) starts a snapshot walk whose end rebuilds the lists once more: that is
    // waited for first, so the rows looked at next belong to the body laid out last.
    void redraw(LibraryView *view)
    {
        EXPECT_TRUE(test::waitUntilSettled());
        view->rebuild();
        EXPECT_TRUE(test::waitUntilSettled());
    }

    catalogue::Lernit lernit(int index) const { return catalog->lernits().at(index); }

    learning::AnchoredBookmark addPlace(int lernitIndex, const learning::LearningAnchor &anchor,
        std::optional<QString> componentTitle, const QString &note = {})
    {
        clock.advance(10);
        const catalogue::Lernit owner = lernit(lernitIndex);
        auto added = bookmarks->addBookmark(
            std::nullopt, owner.id(), anchor, owner.displayTitle(), componentTitle, std::nullopt);
        EXPECT_TRUE(added.ok());
        learning::AnchoredBookmark bookmark = added.value();
        if (!note.isEmpty()) {
            EXPECT_TRUE(bookmarks
                            ->mutate([&](QList<learning::AnchoredBookmark> &list) {
                                for (learning::AnchoredBookmark &item : list) {
                                    if (item.clientID == bookmark.clientID)
                                        item.note = note;
                                }
                            })
                            .ok());
            bookmark.note = note;
        }
        return bookmark;
    }

    // Downloaded files laid out as the download store keeps them, read into a new store.
    void writeFiles(const QList<learning::DownloadedComponentRecord> &records)
    {
        const QString root = folder.path() + "/data/VarnelOffline/Components";
        QDir().mkpath(root + "/Files");
        QJsonArray list;
        for (const learning::DownloadedComponentRecord &record : records) {
            writeBytes(root + "/Files/" + record.localFilename, record.byteCount);
            list.append(record.toJson());
        }
        QFile listFile(root + "/downloads.json");
        ASSERT_TRUE(listFile.open(QIODevice::WriteOnly));
        listFile.write(QJsonDocument(list).toJson());
        listFile.close();
        downloads = std::make_unique<learning::ComponentDownloadStore>(&http, root);
    }

    static learning::DownloadedComponentRecord fileRecord(
        qint64 lernitID, const QString &lernitTitle, qint64 componentID, const QString &title, qint64 bytes)
    {
        learning::DownloadedComponentRecord record;
        record.lernitID = lernitID;
        record.lernitTitle = lernitTitle;
        record.component.id = componentID;
        record.component.title = title;
        record.component.type = QStringLiteral("pdf");
        record.localFilename = QStringLiteral("file-%1-%2.pdf").arg(lernitID).arg(componentID);
        record.byteCount = bytes;
        record.downloadedAt = QDateTime::fromSecsSinceEpoch(1700000000 + componentID, Qt::UTC);
        return record;
    }

    template <class T = QWidget> T *child(LibraryView *view, const QString &name) { return view->findChild<T *>(name); }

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
        Q_EMIT target->customContextMenuRequested(QPoint(10, 10));
        settle();
        QMenu *menu = view->contextMenu();
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions().first()->text(), expected);
        menu->actions().first()->trigger();
        menu->close();
        settle();
    }

    ManualClock clock;
    ui::AppRouter router;
    std::shared_ptr<QList<study::StudyNoteEditorRequest>> editorRequests
        = std::make_shared<QList<study::StudyNoteEditorRequest>>();
};

} // namespace librarytest
