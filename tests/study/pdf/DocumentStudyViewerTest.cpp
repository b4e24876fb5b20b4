// The PDF page view offscreen on real PDFs written at test time: start page, keys and buttons at
// the ends, navigation requests, fitting and zoom, search highlights and stepping, text
// selection, thumbnails, and screenshots in both schemes.

#include "study/pdf/views/DocumentStudyViewer.h"

#include "study/pdf/views/FittingPDFView.h"
#include "study/pdf/views/PdfThumbnailStrip.h"
#include "support/TestPdf.h"
#include "ui/MotionPreference.h"
#include "ui/VarnelTheme.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPdfDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using study::DocumentStudyViewer;
using study::FittingPDFView;

namespace {

// Sets the scheme in two places, the theme's own setting and the application-wide palette. Both
// outlast the calling test, which is why the fixture's TearDown puts Light back.
void applyScheme(ui::ColorScheme scheme)
{
    ui::VarnelTheme::setColorScheme(scheme);
    QApplication::setPalette(ui::VarnelTheme::palette(scheme));
}

// Builds the target path and creates its directory on the way. For "pdf-study-viewer" in the dark
// scheme the result is <root>/screenshots/pdf-study-viewer-dark.png.
QString screenshotPath(const QString &name, ui::ColorScheme scheme)
{
    // The temp directory serves only when VARNEL_TEST_OUTPUT is not set.
    const QString root
        = qEnvironmentVariable("VARNEL_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/varnel-test-output"));
    // mkpath also succeeds when the directory already exists. Its result is not checked here; a
    // directory that could not be made shows up as a failed save in the caller.
    QDir().mkpath(root + QStringLiteral("/screenshots"));
    return root + QStringLiteral("/screenshots/") + name
        + (scheme == ui::ColorScheme::Dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
}

// The written PDFs are shared by the whole suite, while GoogleTest builds a new fixture object,
// and so a new viewer, for each test. No page, zoom or search term carries over from one test to
// the next.
class DocumentStudyViewerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir();
        // The 12 pages are the basis of the page numbers, "of 12" texts and match counts expected
        // below, so a change here means changing those too.
        ASSERT_TRUE(test::TestPdf::write(folder->filePath(QStringLiteral("deck.pdf")), 12));
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the directory with the PDFs in it, so no
        // document may still be needed by then.
        delete folder;
        folder = nullptr;
    }

    void SetUp() override
    {
        // A fixed size gives every test the same starting layout; the centring checks work from
        // these 900 pixels.
        viewer.resize(900, 700);
        viewer.show();
    }
    void TearDown() override { applyScheme(ui::ColorScheme::Light); }

    // Each call loads the file into a new QPdfDocument, even for the same name, and
    // ANewDocumentObjectIsSearchedAfresh relies on that. The load is checked with EXPECT because
    // ASSERT needs a function returning void, so a document comes back even after a failed load.
    static std::shared_ptr<QPdfDocument> open(const QString &name = QStringLiteral("deck.pdf"))
    {
        auto document = std::make_shared<QPdfDocument>();
        EXPECT_EQ(document->load(folder->filePath(name)), QPdfDocument::Error::None);
        return document;
    }

    // The helpers find the child widgets by object name. findChild returns null when no child
    // matches, and the tests use the result unchecked, so renaming a widget breaks them.
    FittingPDFView *pageView() { return viewer.findChild<FittingPDFView *>(QStringLiteral("pdf-page-view")); }
    QLabel *indicator() { return viewer.findChild<QLabel *>(QStringLiteral("pdf-page-indicator")); }
    QToolButton *button(const char *name) { return viewer.findChild<QToolButton *>(QString::fromLatin1(name)); }

    // Runs the event loop until no search or render is under way and a whole turn of the loop (the
    // paints it owed included) started none.
    bool settled()
    {
        return QTest::qWaitFor(
            [&] {
                if (viewer.isBusy())
                    return false;
                // Handling the pending events delivers owed paints, and a paint may itself start a
                // render. Hence the second look at isBusy(); if it is busy again, qWaitFor keeps
                // polling until the 20 seconds are up.
                QCoreApplication::processEvents();
                return !viewer.isBusy();
            },
            20000);
    }

    // Waits until the page last rendered is the one now current, since a render of the page shown
    // before does not count. Returns false after 10 seconds.
    bool rendered()
    {
        return QTest::qWaitFor(
            [&] { return pageView()->renderedPageIndex() == pageView()->currentPageIndex(); }, 10000);
    }

    static QTemporaryDir *folder;
    DocumentStudyViewer viewer;
};

QTemporaryDir *DocumentStudyViewerTest::folder = nullptr;

TEST_F(DocumentStudyViewerTest, StartPageIsClampedIntoTheDocument)
{
    struct Case
    {
        // No value means that no start page is asked for, which is a different input from page 0;
        // both must end on page 1.
        std::optional<int> start;
        int shown;
    };
    for (const Case &c : std::vector<Case> {{std::nullopt, 1}, {0, 1}, {-3, 1}, {5, 5}, {12, 12}, {99, 12}}) {
        DocumentStudyViewer fresh;
        // The spy has to exist before setDocument, because the page is reported during that call
        // and the test does not wait for it.
        QSignalSpy pages(&fresh, &DocumentStudyViewer::pageChanged);
        fresh.setDocument(open(), c.start);
        EXPECT_EQ(fresh.currentPage(), c.shown);
        ASSERT_FALSE(pages.isEmpty());
        // Only the last report is checked, so setDocument may report more than once. The arguments
        // are the page, counted from 1, and the page count.
        EXPECT_EQ(pages.last().at(0).toInt(), c.shown);
        EXPECT_EQ(pages.last().at(1).toInt(), 12);
        EXPECT_EQ(fresh.findChild<QLabel *>(QStringLiteral("pdf-page-indicator"))->text(),
            QStringLiteral("Page %1 of 12").arg(c.shown));
    }
}

TEST_F(DocumentStudyViewerTest, KeysAndButtonsTurnPagesAndStopAtTheEnds)
{
    viewer.setDocument(open(), 1);
    EXPECT_FALSE(button("pdf-previous-page")->isEnabled());
    EXPECT_TRUE(button("pdf-next-page")->isEnabled());
    EXPECT_EQ(button("pdf-previous-page")->accessibleName(), QStringLiteral("Previous page"));
    EXPECT_EQ(button("pdf-next-page")->accessibleName(), QStringLiteral("Next page"));
    // On page 1 both backward keys must leave the page alone. After that Right and Page Down lead
    // from 1 to 3, and the click on the button leads back to 2.
    QTest::keyClick(pageView(), Qt::Key_Left);
    QTest::keyClick(pageView(), Qt::Key_PageUp);
    EXPECT_EQ(viewer.currentPage(), 1);
    QTest::keyClick(pageView(), Qt::Key_Right);
    QTest::keyClick(pageView(), Qt::Key_PageDown);
    EXPECT_EQ(viewer.currentPage(), 3);
    QTest::mouseClick(button("pdf-previous-page"), Qt::LeftButton);
    EXPECT_EQ(viewer.currentPage(), 2);
    EXPECT_EQ(indicator()->text(), QStringLiteral("Page 2 of 12"));
    EXPECT_EQ(pageView()->accessibleDescription(), QStringLiteral("Page 2 of 12"));

    viewer.goToPage(12);
    EXPECT_FALSE(button("pdf-next-page")->isEnabled());
    EXPECT_TRUE(button("pdf-previous-page")->isEnabled());
    QTest::keyClick(pageView(), Qt::Key_Right);
    QTest::keyClick(pageView(), Qt::Key_PageDown);
    EXPECT_EQ(viewer.currentPage(), 12);
}

TEST_F(DocumentStudyViewerTest, NavigationRequestsOutsideTheDocumentMoveNowhere)
{
    viewer.setDocument(open(), 4);
    // Created after setDocument, so the report of the starting page 4 is not counted.
    QSignalSpy pages(&viewer, &DocumentStudyViewer::pageChanged);
    // These values lie on both sides of the valid range 1 to 12, with 0 and 13 as the nearest
    // misses.
    for (int page : {0, -1, 13, 500})
        viewer.goToPage(page);
    EXPECT_EQ(pages.count(), 0);
    EXPECT_EQ(viewer.currentPage(), 4);
    viewer.goToPage(7);
    EXPECT_EQ(viewer.currentPage(), 7);
    // The same page again is reported again, harmlessly.
    viewer.goToPage(7);
    // One report for the move to page 7 and one for the repeat; the four refused requests add
    // none.
    EXPECT_EQ(pages.count(), 2);
}

TEST_F(DocumentStudyViewerTest, PageStaysFittedThroughResizesUnlessZoomed)
{
    viewer.setDocument(open(), 1);
    QApplication::processEvents();
    FittingPDFView *page = pageView();
    const double fit = page->sizeToFitScale();
    // A fit of zero would let the comparisons that follow pass without showing anything.
    ASSERT_GT(fit, 0);
    EXPECT_DOUBLE_EQ(page->scale(), fit);

    viewer.resize(1200, 900);
    QApplication::processEvents();
    EXPECT_GT(page->sizeToFitScale(), fit);
    EXPECT_DOUBLE_EQ(page->scale(), page->sizeToFitScale());

    page->setScale(2 * page->scale());
    // Read back rather than calculated, because setScale keeps the value within its limits.
    const double zoomed = page->scale();
    viewer.resize(800, 600);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(page->scale(), zoomed);
    // The zoomed scale stays as it was, but the lower limit follows the new window size: it is 0.4
    // of the current fit, not of the fit at the time of zooming.
    EXPECT_DOUBLE_EQ(page->minimumScale(), 0.4 * page->sizeToFitScale());

    page->setScale(0.0001);
    // Out-of-range values are clamped, not ignored: 0.0001 ends at the minimum and 100 at the
    // maximum.
    EXPECT_DOUBLE_EQ(page->scale(), 0.4 * page->sizeToFitScale());
    page->setScale(100);
    EXPECT_DOUBLE_EQ(page->scale(), FittingPDFView::maximumScale);
}

TEST_F(DocumentStudyViewerTest, DoubleClickZoomsAroundTheSpotAndBack)
{
    viewer.setDocument(open(), 1);
    QApplication::processEvents();
    FittingPDFView *page = pageView();
    const double fitted = page->scale();
    // The target is 2.5 times the fitted scale, held at the maximum. A fit of 0.8, for example,
    // gives 2.0.
    const double zoomed = std::min(2.5 * fitted, FittingPDFView::maximumScale);
    const QPoint spot = page->pageRect().center().toPoint();

    // With motion the scale moves there in a quarter of a second.
    ui::setMotionPreference(ui::Motion::Full);
    QTest::mouseDClick(page->viewport(), Qt::LeftButton, {}, spot);
    // The exact comparison requires the animation to finish on the target itself, not merely close
    // to it. The second double-click has to wait for this, since it starts from the zoomed scale.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->scale() == zoomed; }, 3000));
    QTest::mouseDClick(page->viewport(), Qt::LeftButton, {}, spot);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->scale() == fitted; }, 3000));

    // Reduced motion: at once.
    ui::setMotionPreference(ui::Motion::Reduced);
    QTest::mouseDClick(page->viewport(), Qt::LeftButton, {}, spot);
    EXPECT_DOUBLE_EQ(page->scale(), zoomed);
    QTest::mouseDClick(page->viewport(), Qt::LeftButton, {}, spot);
    EXPECT_DOUBLE_EQ(page->scale(), fitted);

    // Zoomed in beyond 1.2 x fit: a double-click returns to the fitted scale, never beyond 6.
    page->setScale(5.9);
    QTest::mouseDClick(page->viewport(), Qt::LeftButton, {}, spot);
    EXPECT_DOUBLE_EQ(page->scale(), page->fittedScale());
    // The preference is not held by the viewer, so it is put back for the tests that run later.
    ui::setMotionPreference(ui::Motion::Full);
}

TEST_F(DocumentStudyViewerTest, PageIsRenderedOnWhiteOffTheGuiThread)
{
    viewer.setDocument(open(), 2);
    // Rendering happens in the background; grabbing the viewport earlier could catch the page
    // before its image is there.
    ASSERT_TRUE(rendered());
    const QImage image = pageView()->viewport()->grab().toImage();
    // The page rectangle is cut to the grabbed image so that pixelColor is never asked for a point
    // outside it.
    const QRect page = pageView()->pageRect().toRect().intersected(image.rect());
    int white = 0;
    int dark = 0;
    // Every second pixel in both directions is enough, about a quarter of the page. Tones between
    // the two thresholds count as neither white nor dark.
    for (int y = page.top(); y < page.bottom(); y += 2) {
        for (int x = page.left(); x < page.right(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            white += c.lightness() > 250;
            dark += c.lightness() < 100;
        }
    }
    EXPECT_GT(white, 1000); // the page itself, not transparent
    EXPECT_GT(dark, 20); // its text and frame
}

TEST_F(DocumentStudyViewerTest, SearchHighlightsStepsAndStopsAtTheEnds)
{
    viewer.setDocument(open(), 1);
    QSignalSpy changes(&viewer, &DocumentStudyViewer::searchChanged);
    viewer.setSearchTerm(QStringLiteral("  photosynthesis "));
    // The search runs asynchronously, so the test waits for the full count. The spaces around the
    // term must not keep it from matching.
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.searchMatchCount() == 4; }, 10000));
    // The first match is shown: pages 3, 6, 9 and 12 carry the word.
    EXPECT_EQ(viewer.currentSearchMatch(), 1);
    EXPECT_EQ(viewer.currentPage(), 3);
    EXPECT_EQ(viewer.searchPositionText(), QStringLiteral("1 of 4"));
    EXPECT_FALSE(viewer.hasPreviousMatch());
    // There is no wrapping: a step back from the first match stays there instead of going to the
    // fourth.
    viewer.showPreviousMatch();
    EXPECT_EQ(viewer.currentSearchMatch(), 1);
    // Two steps lead from match 1 on page 3 past page 6 to match 3 on page 9.
    viewer.showNextMatch();
    viewer.showNextMatch();
    EXPECT_EQ(viewer.currentPage(), 9);
    EXPECT_EQ(viewer.searchPositionText(), QStringLiteral("3 of 4"));
    viewer.showNextMatch();
    viewer.showNextMatch(); // at the end: stays
    EXPECT_EQ(viewer.searchPositionText(), QStringLiteral("4 of 4"));
    EXPECT_FALSE(viewer.hasNextMatch());

    // The same term again (spaces aside) searches nothing: the place is kept.
    viewer.setSearchTerm(QStringLiteral("photosynthesis"));
    EXPECT_EQ(viewer.currentSearchMatch(), 4);

    // Case does not matter; a term without a match clears the highlights; empty clears too.
    viewer.setSearchTerm(QStringLiteral("MARKER7X"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.searchMatchCount() == 1; }, 10000));
    EXPECT_EQ(viewer.currentPage(), 7);
    viewer.setSearchTerm(QStringLiteral("no-such-word-anywhere"));
    // A count of 0 cannot tell a finished search from one still running, so the wait is for the
    // viewer to become idle.
    ASSERT_TRUE(settled());
    EXPECT_EQ(viewer.searchMatchCount(), 0);
    EXPECT_EQ(viewer.searchPositionText(), QString());
    viewer.setSearchTerm(QString());
    EXPECT_EQ(viewer.searchMatchCount(), 0);
    EXPECT_GT(changes.count(), 0);
}

TEST_F(DocumentStudyViewerTest, ANewDocumentObjectIsSearchedAfresh)
{
    viewer.setDocument(open(), 1);
    viewer.setSearchTerm(QStringLiteral("marker5x"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.searchMatchCount() == 1; }, 10000));
    // Leaves page 5, so that arriving there later can only come from the new search.
    viewer.goToPage(1);
    viewer.setDocument(open(), 2); // another object with the same bytes
    EXPECT_EQ(viewer.searchTerm(), QStringLiteral("marker5x"));
    // The new document opens on page 2. The kept term is searched again without another
    // setSearchTerm, and its first match moves the view to page 5.
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.currentPage() == 5; }, 10000));
    EXPECT_EQ(viewer.searchPositionText(), QStringLiteral("1 of 1"));
}

TEST_F(DocumentStudyViewerTest, DraggingSelectsTextAndAClickClearsIt)
{
    viewer.setDocument(open(), 1);
    ASSERT_TRUE(rendered());
    FittingPDFView *page = pageView();
    QSignalSpy selections(&viewer, &DocumentStudyViewer::selectionChanged);
    const QRectF shown = page->pageRect();
    const double scale = page->scale();
    // The first line sits about 80 points down, 60 points in (15 mm margins).
    const QPoint from = (shown.topLeft() + QPointF(40, 55) * scale).toPoint();
    // Offsets in page points become viewport pixels by multiplying with the scale and adding the
    // page's corner. At a scale of 0.8, (500, 130) lies 400 pixels right of the corner and 104
    // below it.
    const QPoint to = (shown.topLeft() + QPointF(500, 130) * scale).toPoint();
    QTest::mousePress(page->viewport(), Qt::LeftButton, {}, from);
    // The halfway move makes this a drag with a point between press and release, as a real pointer
    // would give.
    QTest::mouseMove(page->viewport(), (from + to) / 2);
    QTest::mouseMove(page->viewport(), to);
    QTest::mouseRelease(page->viewport(), Qt::LeftButton, {}, to);
    ASSERT_FALSE(selections.isEmpty());
    const QString text = selections.last().at(0).toString();
    EXPECT_TRUE(text.contains(QStringLiteral("Varnel test page 1"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("\r")));
    // U+FFFE is a Unicode noncharacter; like carriage returns, it must not reach the reported
    // text.
    EXPECT_FALSE(text.contains(QChar(0xFFFE)));
    EXPECT_EQ(selections.last().at(1).toInt(), 1);

    QTest::mouseClick(page->viewport(), Qt::LeftButton, {}, from);
    EXPECT_EQ(selections.last().at(0).toString(), QString());
    // A cleared selection is reported as empty text with page 0, which is no valid page as pages
    // count from 1.
    EXPECT_EQ(selections.last().at(1).toInt(), 0);
}

TEST_F(DocumentStudyViewerTest, ThumbnailsTakeNoRoomWhenOffAndAClickOpensThePage)
{
    viewer.setDocument(open(), 1);
    auto *strip = viewer.findChild<study::PdfThumbnailStrip *>(QStringLiteral("pdf-thumbnails"));
    ASSERT_TRUE(strip);
    EXPECT_FALSE(strip->isVisible());
    QApplication::processEvents();
    auto *bar = viewer.findChild<QWidget *>(QStringLiteral("pdf-page-bar"));
    // QRect::bottom() is the last row inside the rectangle, so one more gives the row where the
    // next widget must start. Geometries are relative to the parent, so this holds only while the
    // widgets share one.
    EXPECT_EQ(pageView()->geometry().bottom() + 1, bar->geometry().top());

    viewer.setThumbnails(DocumentStudyViewer::Thumbnails::Shown);
    QApplication::processEvents();
    EXPECT_TRUE(strip->isVisible());
    EXPECT_EQ(strip->height(), 86);
    EXPECT_EQ(pageView()->geometry().bottom() + 1, strip->geometry().top());
    // The strip counts from 0, so the click on thumbnail 2 needs at least three thumbnails and
    // opens page 3.
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip->renderedCount() >= 3; }, 10000));
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, strip->thumbnailRect(2).center());
    EXPECT_EQ(viewer.currentPage(), 3);
    EXPECT_EQ(strip->currentPageIndex(), 2);
}

TEST_F(DocumentStudyViewerTest, ADocumentWithoutPagesShowsNothingAndReportsNothing)
{
    QFile file(folder->filePath(QStringLiteral("zero.pdf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(test::TestPdf::zeroPageBytes());
    file.close();
    auto document = std::make_shared<QPdfDocument>();
    // Loaded directly instead of through open(), which expects a load without error. Here only the
    // page count of 0 matters.
    document->load(file.fileName());
    ASSERT_EQ(document->pageCount(), 0);
    QSignalSpy pages(&viewer, &DocumentStudyViewer::pageChanged);
    viewer.setDocument(document, 3);
    QTest::keyClick(pageView(), Qt::Key_Right);
    EXPECT_EQ(pages.count(), 0);
    // With no pages the current page is 0, even though page 3 was asked for.
    EXPECT_EQ(viewer.currentPage(), 0);
    EXPECT_EQ(indicator()->text(), QString());
    EXPECT_FALSE(button("pdf-next-page")->isEnabled());
    EXPECT_FALSE(button("pdf-previous-page")->isEnabled());
}

TEST_F(DocumentStudyViewerTest, Screenshots)
{
    for (const auto scheme : {ui::ColorScheme::Light, ui::ColorScheme::Dark}) {
        // The scheme is set before the viewer is built, so its widgets start out with the right
        // colours.
        applyScheme(scheme);
        DocumentStudyViewer shown;
        shown.resize(900, 760);
        shown.setThumbnails(DocumentStudyViewer::Thumbnails::Shown);
        shown.setDocument(open(), 1);
        shown.show();
        shown.setSearchTerm(QStringLiteral("photosynthesis"));
        auto *page = shown.findChild<FittingPDFView *>(QStringLiteral("pdf-page-view"));
        auto *strip = shown.findChild<study::PdfThumbnailStrip *>(QStringLiteral("pdf-thumbnails"));
        // Three pieces of background work must all be done before the grab: the search, the
        // current page and all 12 thumbnails. The search moves the view to page 3, so that is the
        // page in the picture.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return shown.searchMatchCount() == 4 && page->renderedPageIndex() == page->currentPageIndex()
                    && strip->renderedCount() >= 12;
            },
            10000));
        const QImage image = shown.grab().toImage();
        EXPECT_TRUE(image.save(screenshotPath(QStringLiteral("pdf-study-viewer"), scheme)));
        // Outside the page the view wears the scheme's muted surface, not white.
        const QColor corner = image.pixelColor(3, 3);
        EXPECT_EQ(corner, ui::VarnelTheme::color(ui::NamedColor::VSurfaceMuted, scheme));
    }
}

} // namespace

namespace {

TEST_F(DocumentStudyViewerTest, AFiveHundredPageDeckPagesSearchesAndRendersOnlyWhatIsInView)
{
    // Written under its own name into the shared folder, leaving deck.pdf as the other tests
    // expect it.
    ASSERT_TRUE(test::TestPdf::write(folder->filePath(QStringLiteral("big.pdf")), 500));
    viewer.setThumbnails(DocumentStudyViewer::Thumbnails::Shown);
    viewer.setDocument(open(QStringLiteral("big.pdf")), 499);
    EXPECT_EQ(viewer.currentPage(), 499);
    // One step from 499 reaches the last page, which shows that the start page was not clamped too
    // early.
    QTest::keyClick(pageView(), Qt::Key_Right);
    EXPECT_EQ(indicator()->text(), QStringLiteral("Page 500 of 500"));
    ASSERT_TRUE(rendered());

    viewer.setSearchTerm(QStringLiteral("marker250x"));
    // 500 pages take long on a starved machine: wait for the search to end, however long it takes
    // (the bound only catches a search that never ends), then check what it found.
    ASSERT_TRUE(viewer.isSearching());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer.isSearching(); }, 300000));
    ASSERT_EQ(viewer.searchMatchCount(), 1);
    EXPECT_EQ(viewer.currentPage(), 250);
    auto *strip = viewer.findChild<study::PdfThumbnailStrip *>(QStringLiteral("pdf-thumbnails"));
    EXPECT_EQ(strip->currentPageIndex(), 249);
    // The jump to page 250 can start more thumbnail renders; counting before they end could miss
    // some.
    ASSERT_TRUE(settled());
    EXPECT_LT(strip->renderedCount(), 60); // the pages passed by, not the whole deck
}

} // namespace

namespace {

TEST_F(DocumentStudyViewerTest, PageBarSizesAndItsCentreOffset)
{
    viewer.setDocument(open(), 6);
    QApplication::processEvents();
    auto *bar = viewer.findChild<QWidget *>(QStringLiteral("pdf-page-bar"));
    EXPECT_EQ(bar->height(), 48);
    EXPECT_EQ(button("pdf-previous-page")->size(), QSize(48, 44));
    EXPECT_EQ(button("pdf-next-page")->size(), QSize(48, 44));
    // The label's centre is mapped into the viewer's coordinates so that it can be compared with
    // the viewer's width. The tolerance of 2 pixels below leaves room for rounding.
    const auto centre = [&] { return indicator()->mapTo(&viewer, indicator()->rect().center()).x(); };
    EXPECT_NEAR(centre(), viewer.width() / 2, 2);
    viewer.setPageControlsOffset(40);
    QApplication::processEvents();
    EXPECT_NEAR(centre(), viewer.width() / 2 + 40, 2);
    viewer.setPageControlsOffset(-30);
    QApplication::processEvents();
    // The offset counts from the middle and does not add up: at a width of 900 the centre goes
    // from 450 to 490, then to 420 rather than 460.
    EXPECT_NEAR(centre(), viewer.width() / 2 - 30, 2);
}

} // namespace
