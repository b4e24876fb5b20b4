// The viewer and the bookmark view build with the app's stores and close on Done.

#include "StudyViewerFixture.h"
#include "study/viewer/BookmarkedStudyView.h"
#include "study/viewer/LernitComponentViewer.h"
#include "support/TestNavigator.h"

#include <QAbstractButton>
#include <QSignalSpy>

namespace {

using ViewerSmoke = studytest::StudyViewerFixture;

// Builds the component viewer and the bookmark view once each with the fixture's stores. A click
// on Done must emit the dismiss signal once and lead to the viewer's deletion; the bookmark view
// only has to carry the bookmark's Lernit.
TEST_F(ViewerSmoke, DoneDismisses)
{
    catalogue::LernitComponent component;
    component.id = 3;
    component.type = QStringLiteral("pdf");
    test::TestNavigator navigator;
    // On the heap, because closing deletes it.
    auto *viewer = new study::LernitComponentViewer(
        component, std::nullopt, std::nullopt, std::nullopt, environment(), navigator);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->resize(1000, 700);
    viewer->show();
    // A QPointer becomes null when its object is destroyed, which is checked below.
    QPointer<study::LernitComponentViewer> alive(viewer);
    QSignalSpy dismissed(viewer, &study::LernitComponentViewer::dismissRequested);
    auto *done = viewer->findChild<QAbstractButton *>(QStringLiteral("component-viewer-done"));
    ASSERT_NE(done, nullptr);
    done->click();
    EXPECT_EQ(dismissed.count(), 1);
    settle();
    // Deferred deletions wait for an event loop that the test body does not run, so they are
    // delivered by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(ViewerSmoke, BookmarkViewBuilds)
{
    learning::AnchoredBookmark bookmark;
    bookmark.lernitID = 120;
    bookmark.lernitTitle = QStringLiteral("Entropy");
    test::TestNavigator navigator;
    navigator.accountAvailable = false;
    study::BookmarkedStudyView view(bookmark, environment(), navigator);
    EXPECT_EQ(view.lernit().id(), 120);
}

} // namespace
