// The viewer's document side with real PDFs: fetched over HTTPS from the in-process server or
// opened from a downloaded file, the pane's states, the start page, thumbnails, citations and the
// AI study context's document and fingerprint.

#include "StudyViewerFixture.h"
#include "study/pdf/DocumentStudyLoader.h"
#include "study/pdf/views/DocumentStudyViewer.h"
#include "study/viewer/AIStudyContext.h"
#include "study/viewer/LernitComponentViewer.h"
#include "support/TestNavigator.h"
#include "support/TestPdf.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QFile>
#include <QPdfDocument>

#include <atomic>

namespace {

using learning::LearningAnchor;
using study::DocumentStudyLoader;
using study::LernitComponentViewer;

class DocumentViewerTest : public studytest::StudyViewerFixture
{
protected:
    DocumentViewerTest()
    {
        deck = test::TestPdf::bytes(12);
        // The flag is read on every request, so a test can switch from failure to success between
        // two attempts without a new route. Requests are counted before that check, so failed ones
        // count too.
        server.get("/files/deck.pdf", [this](const httplib::Request &, httplib::Response &response) {
            ++deckRequests;
            if (failDeck)
                response.status = 404;
            else
                response.set_content(std::string(deck.constData(), size_t(deck.size())), "application/pdf");
        });
        // The stream address always fails, so a viewer that reaches Ready must have taken the
        // document from the download address.
        server.get("/stream/deck.pdf", server.status(500));
    }

    catalogue::LernitComponent deckComponent() const
    {
        catalogue::LernitComponent component;
        component.id = 2;
        component.type = QStringLiteral("pdf");
        component.title = QStringLiteral("Slides");
        component.downloadURL = server.url(QStringLiteral("/files/deck.pdf"));
        component.streamURL = server.url(QStringLiteral("/stream/deck.pdf"));
        return component;
    }

    // The component is the only one in its list, with the ids 120 and 2 that the saved-position
    // tests use as their key.
    study::ComponentStudyContext context() const
    {
        study::ComponentStudyContext context;
        context.lernitID = 120;
        context.lernitTitle = QStringLiteral("Entropy");
        context.orderedComponents = {deckComponent()};
        return context;
    }

    // Without a local address the deck comes from the server. A second call builds the new viewer
    // before the assignment destroys the old one, so a test that needs the old one gone first has
    // to reset it.
    LernitComponentViewer *open(
        std::optional<LearningAnchor> anchor = {}, std::optional<QUrl> local = {}, QSize size = {1100, 760})
    {
        viewer = std::make_unique<LernitComponentViewer>(
            deckComponent(), local, context(), anchor, environment(), navigator);
        viewer->resize(size);
        viewer->show();
        return viewer.get();
    }

    bool waitForPhase(DocumentStudyLoader::Phase phase)
    {
        return waitUntil([&] { return viewer->documentLoader()->state().phase == phase; });
    }

    study::DocumentStudyViewer *pageView() const
    {
        return viewer->findChild<study::DocumentStudyViewer *>(QStringLiteral("component-pdf-viewer"));
    }

    QByteArray deck;
    // Atomic because the server's handler runs on another thread than the test that reads the
    // count and sets the flag.
    std::atomic<int> deckRequests {0};
    std::atomic<bool> failDeck {false};
    test::TestNavigator navigator;
    std::unique_ptr<LernitComponentViewer> viewer;
};

TEST_F(DocumentViewerTest, LoadsFromTheDownloadAddressAndFeedsTheStudyContext)
{
    open();
    // Looked at before the first wait, while the load is still under way.
    EXPECT_TRUE(viewer->findChild<QWidget *>(QStringLiteral("component-document-loading"))->isVisible());
    ASSERT_TRUE(waitForPhase(DocumentStudyLoader::Phase::Ready))
        << viewer->documentLoader()->state().message.toStdString();
    EXPECT_EQ(deckRequests.load(), 1);
    ASSERT_NE(pageView(), nullptr);
    EXPECT_TRUE(pageView()->isVisible());
    EXPECT_EQ(pageView()->pageCount(), 12);
    EXPECT_TRUE(viewer->findChild<QWidget *>(QStringLiteral("component-search-button"))->isVisible());

    // The document reaches the study context at once, the fingerprint when it is there.
    EXPECT_EQ(viewer->aiStudy()->document(), viewer->documentLoader()->state().document);
    // The first 16 bytes of the SHA-256 of the whole file, written as 32 hex digits.
    const QString expected
        = QString::fromLatin1(QCryptographicHash::hash(deck, QCryptographicHash::Sha256).left(16).toHex());
    // Ready does not promise a fingerprint yet, so it gets a wait of its own, which also guards
    // the dereference below.
    ASSERT_TRUE(waitUntil([&] { return viewer->aiStudy()->fingerprint().has_value(); }));
    EXPECT_EQ(*viewer->aiStudy()->fingerprint(), expected);
}

TEST_F(DocumentViewerTest, FailureOffersTryAgainAndTheContextHasNoDocumentMeanwhile)
{
    // Set before open, since the first request already reads it; likewise it is cleared before the
    // click on retry below.
    failDeck = true;
    open();
    ASSERT_TRUE(waitForPhase(DocumentStudyLoader::Phase::Failed));
    QWidget *failed = viewer->findChild<QWidget *>(QStringLiteral("component-document-failed"));
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(failed->isVisible());
    EXPECT_FALSE(viewer->findChild<QWidget *>(QStringLiteral("component-search-button"))->isVisible());
    EXPECT_EQ(viewer->aiStudy()->document(), nullptr);
    // The pane shows our sentence, never an address.
    EXPECT_EQ(failed->findChildren<QWidget *>().isEmpty(), false);
    EXPECT_FALSE(viewer->documentLoader()->state().message.contains(QStringLiteral("127.0.0.1")));

    failDeck = false;
    viewer->findChild<QAbstractButton *>(QStringLiteral("component-document-retry"))->click();
    // Read right after the click, before any wait: starting a retry must not bring a document into
    // the context until one is loaded.
    EXPECT_EQ(viewer->aiStudy()->document(), nullptr);
    ASSERT_TRUE(waitForPhase(DocumentStudyLoader::Phase::Ready));
    EXPECT_NE(viewer->aiStudy()->document(), nullptr);
    EXPECT_TRUE(pageView()->isVisible());
}

TEST_F(DocumentViewerTest, StartsAtTheAnchorOfThisComponentElseTheSavedPage)
{
    // Saves page 4 of 12 for component 2 of Lernit 120. The result is dropped because the next
    // assertion reads the position back.
    core::discardResult(positions->recordDocumentPage({std::nullopt, 120, 2}, deckComponent(),
                            learning::LearningPositionStore::Write::Now, 4, 12),
        "checked below");
    ASSERT_TRUE(positions->position({std::nullopt, 120, 2}));

    // The anchor names component 2, the one being opened, so its page 9 wins over the saved page
    // 4.
    open(LearningAnchor::documentPage(2, 9));
    ASSERT_TRUE(waitForPhase(DocumentStudyLoader::Phase::Ready));
    EXPECT_EQ(pageView()->currentPage(), 9);
    // The old viewer goes before the saved page is written again, so it is no longer around to
    // record a page of its own over it.
    viewer.reset();
    // Opening at page 9 made it the saved page; put the saved page back.
    core::discardResult(positions->recordDocumentPage({std::nullopt, 120, 2}, deckComponent(),
                            learning::LearningPositionStore::Write::Now, 4, 12),
        "checked below");

    open(LearningAnchor::documentPage(5, 9)); // another component's page
    ASSERT_TRUE(waitForPhase(DocumentStudyLoader::Phase::Ready));
    EXPECT_EQ(pageView()->currentPage(), 4);
}

TEST_F(DocumentViewerTest, OpensTheDownloadedFileWithoutTheNetwork)
{
    const QString path = folder.path() + QStringLiteral("/120-2.pdf");
    ASSERT_TRUE(test::TestPdf::write(path, 3));
    // This file has 3 pages and the server's deck 12, so the page count shows which of them was
    // opened, besides the request count of 0.
    open({}, QUrl::fromLocalFile(path));
    ASSERT_TRUE(waitForPhase(DocumentStudyLoader::Phase::Ready));
    EXPECT_EQ(deckRequests.load(), 0);
    EXPECT_EQ(pageView()->pageCount(), 3);
}

TEST_F(DocumentViewerTest, PageChangesAreRecordedAndCitationsMoveThePage)
{
    open();
    ASSERT_TRUE(waitForPhase(DocumentStudyLoader::Phase::Ready));
    pageView()->goToPage(6);
    EXPECT_EQ(viewer->aiStudy()->currentPage(), 6);
    EXPECT_EQ(viewer->aiStudy()->pageCount(), 12);
    // Read without a wait, so a page change has to reach the saved position at once.
    EXPECT_EQ(viewer->savedPosition()->documentPage, 6);

    // A citation takes the opposite way: the request is set on the study context, moves the page
    // view, and from there page 11 is saved like any other page change.
    viewer->aiStudy()->setNavigationRequest(study::StudyNavigationRequest::toPage(2, 11));
    EXPECT_EQ(pageView()->currentPage(), 11);
    EXPECT_EQ(viewer->savedPosition()->documentPage, 11);
}

TEST_F(DocumentViewerTest, ThumbnailsFromAPaneOf680By400)
{
    // The pane is the viewer less its bars; find the window size that gives the pane's edges.
    open({}, {}, {900, 700});
    ASSERT_TRUE(waitForPhase(DocumentStudyLoader::Phase::Ready));
    QWidget *pane = viewer->findChild<QWidget *>(QStringLiteral("component-document-pane"));
    settle();
    // What the bars around the pane take up. If a 900 by 700 window left a pane of 900 by 600,
    // this would be 0 by 100, and a 680 by 400 pane would need a window of 680 by 500.
    const QSize chrome = viewer->size() - pane->size();
    viewer->resize(QSize(680, 400) + chrome);
    settle();
    // Guards the sum above: if the bars took a different height at the narrower width, the edge
    // cases below would test the wrong sizes.
    ASSERT_EQ(pane->size(), QSize(680, 400));
    EXPECT_EQ(pageView()->thumbnails(), study::DocumentStudyViewer::Thumbnails::Shown);
    viewer->resize(QSize(679, 400) + chrome);
    settle();
    EXPECT_EQ(pageView()->thumbnails(), study::DocumentStudyViewer::Thumbnails::Hidden);
    // The width is back at 680, so only the height is one pixel short; together with the case
    // before, this shows that either side alone hides the thumbnails.
    viewer->resize(QSize(680, 399) + chrome);
    settle();
    EXPECT_EQ(pageView()->thumbnails(), study::DocumentStudyViewer::Thumbnails::Hidden);
}

} // namespace
