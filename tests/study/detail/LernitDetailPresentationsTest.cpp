// What the Lernit page presents through its widgets: the real study viewer, opened from a row and
// from the primary study button with a real PDF served over HTTPS, and the share sheet of the bar.

#include "DetailPageFixture.h"
#include "study/detail/LernitContentSection.h"
#include "study/detail/PrimaryStudyArea.h"
#include "study/pdf/DocumentStudyLoader.h"
#include "study/viewer/LernitComponentViewer.h"
#include "support/TestPdf.h"
#include "ui/views/ShareSheet.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>

using namespace detailtest;
using Body = study::LernitContentSection::Body;

namespace {

// Each opening in these tests runs through the helpers in one order: wait until shownViewer() is
// not null, let documentReady() wait for the loader, then end with closeWithDone(). The last step
// matters to the next opening, because a viewer left on the page would satisfy the next wait at
// once.
class LernitDetailPresentations : public DetailPageFixture
{
protected:
    // The cast gives null both when the page has no viewer and when its viewer is of another
    // class, so waiting for a non-null result proves that the real one was made.
    study::LernitComponentViewer *shownViewer() const
    {
        return qobject_cast<study::LernitComponentViewer *>(page->componentViewer());
    }

    // Waits for the viewer to load its document; false (with the loader's message) when it fails.
    ::testing::AssertionResult documentReady(study::LernitComponentViewer *viewer) const
    {
        // Failed ends the wait as well as Ready, so a refused or broken document is reported at
        // once instead of after the full 20 seconds.
        const bool ready = QTest::qWaitFor(
            [&] {
                const auto phase = viewer->documentLoader()->state().phase;
                return phase == study::DocumentStudyLoader::Phase::Ready
                    || phase == study::DocumentStudyLoader::Phase::Failed;
            },
            20000);
        // The wait only says that one of the two phases was reached, so the phase is read again
        // here. After a time-out ready is false, and the failure carries whatever message the
        // loader's state holds at that moment.
        if (ready && viewer->documentLoader()->state().phase == study::DocumentStudyLoader::Phase::Ready)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << viewer->documentLoader()->state().message.toStdString();
    }

    // Returns void because the ASSERT macros need it. A failed ASSERT leaves this function but not
    // the test that called it.
    void closeWithDone(study::LernitComponentViewer *viewer)
    {
        auto *done = viewer->findChild<QAbstractButton *>(QStringLiteral("component-viewer-done"));
        ASSERT_NE(done, nullptr);
        ASSERT_TRUE(done->isVisible());
        QTest::mouseClick(done, Qt::LeftButton);
        // The page letting go of the viewer and the widget being gone are two separate things. The
        // page's pointer is awaited first, then settle() gives the event loop time to delete the
        // widget, and only then must the search under the window find nothing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->componentViewer() == nullptr; }, 10000));
        settle();
        EXPECT_FALSE(page->model().selectedComponent().has_value());
        EXPECT_EQ(window->findChild<study::LernitComponentViewer *>(), nullptr);
    }
};

} // namespace

TEST_F(LernitDetailPresentations, ARowAndThePrimaryButtonOpenTheRealViewerWithThePagesContext)
{
    const QByteArray deck = test::TestPdf::bytes(4);
    // Both PDF components point at this one route, so it is set up before either of them is
    // opened.
    server.get("/files/made/deck.pdf", server.status(200, deck.toStdString(), {}, "application/pdf"));
    catalogue::LernitComponent slides
        = component(71, QStringLiteral("pdf"), server.url(QStringLiteral("/files/made/deck.pdf")), true);
    slides.title = QStringLiteral("Lecture slides");
    // Placed between the two PDFs, the video is a neighbour of both: the next component after the
    // slides and the previous one before the handout.
    const catalogue::LernitComponent video
        = component(72, QStringLiteral("video"), {}, false, QUrl(QStringLiteral("https://cdn.example/v.mp4")));
    catalogue::LernitComponent handout
        = component(73, QStringLiteral("pdf"), server.url(QStringLiteral("/files/made/deck.pdf")), true);
    handout.title = QStringLiteral("Handout");
    // This order is what the indexes below are checked against: slides 0, video 1, handout 2.
    setComponents(1004, {slides, video, handout});
    makeSession(Start::SignedIn);
    loadCatalogue();
    // Set before the first click, since it decides whether opening a component builds the real
    // widget or is merely noted in viewerRequests.
    navigator.viewer = test::TestNavigator::Viewer::Real;
    const study::LernitCourseContext course {501, QStringLiteral("Statistics for everyone")};
    open(catalogueLernit(1004), {1100, 820}, course);
    waitForPage();
    ASSERT_EQ(page->contentSection()->body(), Body::Rows);

    // The primary study button: before anything is studied, the first component, the slides.
    QPushButton *primary = page->studyArea()->primaryButton();
    ASSERT_TRUE(primary->isVisible());
    EXPECT_EQ(primary->accessibleName(), QStringLiteral("Start Lecture slides"));
    QTest::mouseClick(primary, Qt::LeftButton);
    // The viewer need not exist when the click returns, so its appearance is awaited.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownViewer() != nullptr; }, 5000));
    study::LernitComponentViewer *shown = shownViewer();
    EXPECT_TRUE(navigator.viewerRequests.isEmpty()); // no stand-in: the page made the viewer itself
    EXPECT_EQ(shown->component(), slides);
    EXPECT_EQ(shown->currentIndex(), 0);
    EXPECT_EQ(shown->nextComponent(), video);
    EXPECT_EQ(shown->context()->courseID, 501);
    ASSERT_TRUE(documentReady(shown));
    // The first viewer has to be gone before the row is clicked, or the wait after that click
    // would find this one and check the wrong component.
    closeWithDone(shown);

    // The third row's open button: the viewer shows that component, in the page's order and course.
    auto *openHandout = find<QPushButton>(QStringLiteral("component-open-73"));
    ASSERT_NE(openHandout, nullptr);
    ASSERT_TRUE(openHandout->isVisible());
    QTest::mouseClick(openHandout, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownViewer() != nullptr; }, 5000));
    // Read afresh, because the viewer that the pointer named before was closed and is no longer in
    // the window.
    shown = shownViewer();
    EXPECT_EQ(shown->component(), handout);
    // Checked with ASSERT because the next line dereferences the optional.
    ASSERT_TRUE(shown->context().has_value());
    const study::ComponentStudyContext &context = *shown->context();
    EXPECT_EQ(context.lernitID, 1004);
    EXPECT_EQ(context.lernitTitle, page->model().displayedLernit().displayTitle());
    EXPECT_EQ(context.courseID, 501);
    EXPECT_EQ(context.courseTitle, QStringLiteral("Statistics for everyone"));
    ASSERT_EQ(context.orderedComponents.size(), 3);
    EXPECT_EQ(context.orderedComponents, QList<catalogue::LernitComponent>({slides, video, handout}));
    ASSERT_TRUE(context.lernit.has_value());
    EXPECT_EQ(context.lernit->id(), 1004);
    // Index 2 is the last of three, so there is a previous component, the video, and no next one.
    EXPECT_EQ(shown->currentIndex(), 2);
    EXPECT_EQ(shown->previousComponent(), video);
    EXPECT_FALSE(shown->nextComponent().has_value());
    EXPECT_TRUE(shown->isVisible());
    // It covers the window the page is in and loads the real deck over HTTPS.
    EXPECT_EQ(shown->window(), window.get());
    ASSERT_TRUE(documentReady(shown));
    closeWithDone(shown);
    EXPECT_TRUE(page->isVisible());
}

// Three rounds share one page and one list of opened addresses, so their order counts: the list is
// empty after Copy Link, holds one address after Open, and must still hold just that one after
// Cancel.
TEST_F(LernitDetailPresentations, TheShareButtonOffersTheLernitsWebAddressToCopyOrOpen)
{
    // Starting signed out shows that sharing needs no session.
    makeSession(Start::SignedOut);
    loadCatalogue();
    open(catalogueLernit(1003));
    waitForPage();
    const std::optional<QUrl> address = page->model().displayedLernit().webURL();
    ASSERT_TRUE(address.has_value());
    const QUrl web = *address;
    EXPECT_EQ(web.scheme(), QStringLiteral("https"));

    auto *share = find<QAbstractButton>(QStringLiteral("lernit-share-button"));
    ASSERT_NE(share, nullptr);
    ASSERT_TRUE(share->isVisible());
    EXPECT_EQ(share->accessibleName(), QStringLiteral("Share Lernit"));
    // Searches again on each call, as every round has its own opening of the sheet and a kept
    // pointer would outlive it. Null means that the sheet is gone, which is what the closing waits
    // look for.
    const auto sheetNow = [&] { return window->findChild<ui::ShareSheet *>(QStringLiteral("lernit-share-sheet")); };

    // Copy Link: the address on the clipboard, nothing opened, the sheet gone.
    QTest::mouseClick(share, Qt::LeftButton);
    // The pointer is tested before isVisible(), since the sheet may not exist yet in the first
    // turns of the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetNow() && sheetNow()->isVisible(); }, 5000));
    ui::ShareSheet *sheet = sheetNow();
    EXPECT_EQ(sheet->urls(), QList<QUrl>({web}));
    EXPECT_EQ(sheet->windowTitle(), page->model().displayedLernit().displayTitle());
    auto *copy = sheet->findChild<QPushButton *>(QStringLiteral("share-copy-link"));
    ASSERT_NE(copy, nullptr);
    QTest::mouseClick(copy, Qt::LeftButton);
    // From here on sheet and copy point to widgets that are gone, so the checks that follow use
    // the clipboard and the list of opened addresses.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetNow() == nullptr; }, 5000));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), web.toString());
    EXPECT_TRUE(opened.isEmpty());

    // Open: the address goes to the desktop, once.
    QTest::mouseClick(share, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetNow() && sheetNow()->isVisible(); }, 5000));
    auto *openButton = sheetNow()->findChild<QPushButton *>(QStringLiteral("share-open"));
    ASSERT_NE(openButton, nullptr);
    QTest::mouseClick(openButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetNow() == nullptr; }, 5000));
    // Comparing the whole list checks the address and the count together: a second opening of the
    // same address would fail here.
    EXPECT_EQ(opened, QList<QUrl>({web}));

    // Cancel: nothing more happens.
    QTest::mouseClick(share, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetNow() && sheetNow()->isVisible(); }, 5000));
    QTest::mouseClick(sheetNow()->findChild<QPushButton *>(QStringLiteral("share-cancel")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetNow() == nullptr; }, 5000));
    // The one entry is left from the Open round, so Cancel added nothing.
    EXPECT_EQ(opened.size(), 1);
}
