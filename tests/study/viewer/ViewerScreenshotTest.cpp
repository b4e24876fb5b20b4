// Screenshots of the study viewer's surfaces in light and dark, offscreen, to PNG files under
// $VARNEL_TEST_OUTPUT/screenshots for a reviewer to look at: a PDF with the Ask-AI side panel,
// a narrow PDF with the sheet, a failed document, an unsupported component and a bookmark that
// could not be opened.

#include "StudyViewerFixture.h"
#include "ai/panel/AskAIPanel.h"
#include "study/pdf/DocumentStudyLoader.h"
#include "study/pdf/views/DocumentStudyViewer.h"
#include "study/pdf/views/FittingPDFView.h"
#include "study/pdf/views/PdfThumbnailStrip.h"
#include "study/viewer/BookmarkedStudyView.h"
#include "study/viewer/LernitComponentViewer.h"
#include "support/Settle.h"
#include "support/TestNavigator.h"
#include "support/TestPdf.h"
#include "ui/VarnelTheme.h"

#include <QDir>
#include <QTest>

#include <array>
#include <functional>

namespace {

// Draws the study viewer and the bookmark view offscreen in both colour schemes. Two tests only
// write PNG files: they check that each state was reached and the file saved, and leave the look
// to a person. The last test compares pixels, asking that a window switched from light to dark
// while open matches one built in dark. The scheme belongs to the whole process, so it is set
// before a widget is built and put back in TearDown. Pictures are taken only after loading and
// background rendering have finished, since a grab in between would show blank parts.
constexpr int kDeckPages = 12;

QString screenshotFolder()
{
    // The temporary folder serves only when the variable is not set.
    const QString root
        = qEnvironmentVariable("VARNEL_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/varnel-test-output"));
    const QString folder = root + QStringLiteral("/screenshots");
    // Creates missing parents too and accepts a folder that exists already; a failure here shows
    // up when shoot() checks its save.
    QDir().mkpath(folder);
    return folder;
}

void applyScheme(ui::ColorScheme scheme)
{
    // Sets the theme's own scheme and the application palette together, so that code asking the
    // theme and widgets painting from the palette agree.
    ui::VarnelTheme::setColorScheme(scheme);
    QApplication::setPalette(ui::VarnelTheme::palette(scheme));
}

constexpr std::array kSchemes {ui::ColorScheme::Light, ui::ColorScheme::Dark};

class ViewerScreenshotTest : public studytest::StudyViewerFixture
{
protected:
    ViewerScreenshotTest()
    {
        // The request handler reads these bytes on the server's side whenever a viewer loads the
        // deck, so they are made before the route and must not change afterwards.
        deck = test::TestPdf::bytes(kDeckPages);
        server.get("/files/deck.pdf", [this](const httplib::Request &, httplib::Response &response) {
            // The length is passed explicitly because PDF data can contain zero bytes, at which a
            // plain C string would end.
            response.set_content(std::string(deck.constData(), size_t(deck.size())), "application/pdf");
        });
        // Gives the failed-document picture a definite error answer instead of a timeout.
        server.get("/files/gone.pdf", server.status(404));
    }

    // Runs after a failed ASSERT as well, so a test that stops in dark does not pass that scheme
    // on to the next one.
    void TearDown() override { applyScheme(ui::ColorScheme::Light); }

    // A navigator that builds the AI library's own panel.
    test::TestNavigator &realPanel()
    {
        panelNavigator.askAI = [](const study::AskAIPanelRequest &request, QWidget *parent) -> QWidget * {
            // Without the AI services the panel invites the learner to add a connection.
            ai::panel::AskAIPanel::Inputs inputs;
            // The viewer's study context and callbacks are handed on unchanged, so citations and
            // closing in the real panel act on the viewer that asked for it.
            inputs.study = request.studyContext;
            inputs.learningStore = request.learningStore;
            inputs.onCitationOpened = request.onCitationOpened;
            inputs.onClose = request.onClose;
            // The parent widget owns the panel, as usual in Qt, so the raw pointer is not deleted
            // here.
            return new ai::panel::AskAIPanel(std::move(inputs), parent);
        };
        return panelNavigator;
    }

    catalogue::LernitComponent pdf(const QString &path) const
    {
        catalogue::LernitComponent component;
        // The id must differ from the video with id 1 that context() places before this component.
        component.id = 2;
        component.type = QStringLiteral("pdf");
        component.title = QStringLiteral("Lecture slides");
        component.downloadURL = server.url(path);
        return component;
    }

    study::ComponentStudyContext context(const catalogue::LernitComponent &component) const
    {
        study::ComponentStudyContext context;
        context.lernitID = 120;
        context.lernitTitle = QStringLiteral("Entropy and Information");
        context.courseTitle = QStringLiteral("Physics of Computation");
        catalogue::LernitComponent video;
        video.id = 1;
        video.type = QStringLiteral("video");
        // The component comes second of two, which gives the header a place to show and a previous
        // step to offer.
        context.orderedComponents = {video, component};
        return context;
    }

    // Waits until no page, thumbnail or search runs on the pool, nor any detached work, for a whole
    // turn of the event loop (a finished render may start the next one), then writes the PNG.
    void shoot(
        QWidget *widget, const QString &name, ui::ColorScheme scheme,
        const std::function<bool()> &ready = [] { return true; })
    {
        // EXPECT instead of ASSERT, so the picture is still written when the wait fails and shows
        // the state it was stuck in.
        EXPECT_TRUE(test::waitUntilSettled(ready)) << name.toStdString();
        settle(10);
        const QImage image = widget->grab().toImage();
        // The name pdf-sheet in dark gives study-viewer-pdf-sheet-dark.png; without the scheme in
        // the name the second pass would overwrite the first.
        const QString path = screenshotFolder() + QStringLiteral("/study-viewer-") + name
            + (scheme == ui::ColorScheme::Dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
        EXPECT_TRUE(image.save(path)) << path.toStdString();
    }

    QByteArray deck;
    test::TestNavigator panelNavigator;
};

TEST_F(ViewerScreenshotTest, DocumentWithSidePanelAndSheet)
{
    for (ui::ColorScheme scheme : kSchemes) {
        applyScheme(scheme);
        // The widths lie on either side of 900, where the Ask-AI panel changes places: 1280 shows
        // it beside the document, 760 as a sheet.
        for (QSize size : {QSize(1280, 820), QSize(760, 820)}) {
            const catalogue::LernitComponent component = pdf(QStringLiteral("/files/deck.pdf"));
            study::LernitComponentViewer viewer(
                component, std::nullopt, context(component), std::nullopt, environment(), realPanel());
            viewer.resize(size);
            viewer.show();
            // Page and selection are set only once the document is ready; a failed load stops the
            // test here.
            ASSERT_TRUE(waitUntil(
                [&] { return viewer.documentLoader()->state().phase == study::DocumentStudyLoader::Phase::Ready; }));
            viewer.findChild<study::DocumentStudyViewer *>(QStringLiteral("component-pdf-viewer"))->goToPage(3);
            // The selection goes into the study context before the panel is opened, so the panel
            // is shown with it.
            viewer.selectionChanged(QStringLiteral("the entropy of a source"), 3);
            viewer.setShowsAI(true);
            const auto *page = viewer.findChild<study::FittingPDFView *>();
            ASSERT_NE(page, nullptr);
            // Pages count from 1 in goToPage but from 0 here, so page 3 is index 2. Both
            // conditions are needed: the view can already be on the page while its picture is not
            // rendered yet.
            shoot(&viewer, size.width() > 900 ? QStringLiteral("pdf-side-panel") : QStringLiteral("pdf-sheet"), scheme,
                [page] { return page->currentPageIndex() == 2 && page->renderedPageIndex() == 2; });
        }
    }
}

TEST_F(ViewerScreenshotTest, FailedDocumentUnsupportedAndBookmark)
{
    for (ui::ColorScheme scheme : kSchemes) {
        applyScheme(scheme);
        {
            const catalogue::LernitComponent component = pdf(QStringLiteral("/files/gone.pdf"));
            study::LernitComponentViewer viewer(
                component, std::nullopt, context(component), std::nullopt, environment(), realPanel());
            viewer.resize(1000, 720);
            viewer.show();
            // Waits for the Failed phase, because a picture taken earlier would show the loading
            // state.
            ASSERT_TRUE(waitUntil(
                [&] { return viewer.documentLoader()->state().phase == study::DocumentStudyLoader::Phase::Failed; }));
            shoot(&viewer, QStringLiteral("pdf-failed"), scheme);
        }
        {
            // With neither an address nor a local file there is nothing to open, so the viewer
            // shows its unsupported notice without loading anything.
            catalogue::LernitComponent notebook;
            notebook.id = 2;
            notebook.type = QStringLiteral("notebook");
            notebook.title = QStringLiteral("Exercises");
            study::LernitComponentViewer viewer(
                notebook, std::nullopt, context(notebook), std::nullopt, environment(), realPanel());
            viewer.resize(1000, 720);
            viewer.show();
            shoot(&viewer, QStringLiteral("unsupported"), scheme);
        }
        {
            learning::AnchoredBookmark bookmark;
            bookmark.lernitID = 120;
            bookmark.lernitTitle = QStringLiteral("Entropy and Information");
            // The bookmark points at page 4 of component 9.
            bookmark.anchor = learning::LearningAnchor::documentPage(9, 4);
            bookmark.componentTitle = QStringLiteral("Lecture slides");
            test::TestNavigator navigator;
            study::BookmarkedStudyView view(bookmark, environment(), navigator);
            view.resize(1000, 720);
            view.show();
            // The error is not expected at once after show(), so the picture waits for the
            // message.
            ASSERT_TRUE(waitUntil([&] { return view.errorMessage().has_value(); }));
            shoot(&view, QStringLiteral("bookmark-failed"), scheme);
        }
    }
}

} // namespace

namespace {

// The share of pixels that differ between two images of one size (1 when the sizes differ).
double differingShare(const QImage &a, const QImage &b)
{
    // Besides giving the answer, this keeps the loops below inside both images, as they use the
    // width and height of the left one for both.
    if (a.size() != b.size())
        return 1.0;
    // RGB32 stores each pixel as one 32-bit value with a fixed alpha, so rows can be read as QRgb
    // and only colour can differ.
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    qint64 differing = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto *l = reinterpret_cast<const QRgb *>(left.constScanLine(y));
        const auto *r = reinterpret_cast<const QRgb *>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x)
            differing += l[x] != r[x];
    }
    // Two empty images would give 0 / 0, which is NaN; it is not below any limit, so the
    // comparison fails rather than passes.
    return double(differing) / (double(left.width()) * left.height());
}

TEST_F(ViewerScreenshotTest, ALiveSchemeSwitchRepaintsLikeAFreshWindow)
{
    struct Case
    {
        const char *name;
        // A function rather than a finished widget, because each case is built twice, under the
        // scheme that is set at that moment.
        std::function<std::unique_ptr<QWidget>()> make;
        // Takes the widget as an argument, so the same condition serves the fresh and the switched
        // window.
        std::function<bool(QWidget *)> ready;
    };
    catalogue::LernitComponent notebook;
    notebook.id = 2;
    notebook.type = QStringLiteral("notebook");
    notebook.title = QStringLiteral("Exercises");
    learning::AnchoredBookmark bookmark;
    bookmark.lernitID = 120;
    bookmark.lernitTitle = QStringLiteral("Entropy and Information");
    bookmark.anchor = learning::LearningAnchor::documentPage(9, 4);
    bookmark.componentTitle = QStringLiteral("Lecture slides");
    test::TestNavigator navigator; // presents nothing: the sign-in button shows, as in the app
    const std::vector<Case> cases {
        {"unsupported",
            [&] {
                return std::make_unique<study::LernitComponentViewer>(
                    notebook, std::nullopt, context(notebook), std::nullopt, environment(), realPanel());
            },
            [](QWidget *) { return true; }},
        {"pdf",
            [&] {
                const catalogue::LernitComponent component = pdf(QStringLiteral("/files/deck.pdf"));
                return std::make_unique<study::LernitComponentViewer>(
                    component, std::nullopt, context(component), std::nullopt, environment(), realPanel());
            },
            [](QWidget *widget) {
                // The thumbnails render on the pool after the page: a picture taken before the last of
                // them lands differs from a later one by a blank thumbnail.
                const auto *page = widget->findChild<study::FittingPDFView *>();
                const auto *strip = widget->findChild<study::PdfThumbnailStrip *>();
                // Ready means the first page is drawn, all 12 thumbnails have landed and neither
                // view is still rendering.
                return page && page->renderedPageIndex() == 0 && !page->isRendering() && strip
                    && strip->renderedCount() == kDeckPages && !strip->isRendering();
            }},
        {"bookmark", [&] { return std::make_unique<study::BookmarkedStudyView>(bookmark, environment(), navigator); },
            [](QWidget *widget) {
                // The cast is unchecked but holds, since make in the same row builds a
                // BookmarkedStudyView.
                return static_cast<study::BookmarkedStudyView *>(widget)->errorMessage().has_value();
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Size, waits and grab are shared by all pictures, so the compared images differ only in
        // how the window came to its scheme.
        const auto picture = [&](QWidget *widget) {
            widget->resize(1000, 720);
            widget->show();
            EXPECT_TRUE(waitUntil([&] { return c.ready(widget); }));
            EXPECT_TRUE(test::waitUntilSettled([] { return true; }));
            settle(10);
            return widget->grab().toImage();
        };
        applyScheme(ui::ColorScheme::Dark);
        const std::unique_ptr<QWidget> fresh = c.make();
        // The reference: a window that has never known the light scheme.
        const QImage expected = picture(fresh.get());

        applyScheme(ui::ColorScheme::Light);
        const std::unique_ptr<QWidget> switched = c.make();
        // The picture is dropped; the call makes the window draw itself in light first, so that
        // anything it keeps from that scheme would show after the switch.
        picture(switched.get());
        applyScheme(ui::ColorScheme::Dark);
        QImage live = picture(switched.get());
        // The page was drawn before the switch, so the view is ready at once; its repaint for the
        // new scheme may still be on its way. Wait for the repaint itself, not for a fixed time; the
        // check below says whether it came.
        static_cast<void>(QTest::qWaitFor(
            [&] {
                live = switched->grab().toImage();
                return differingShare(live, expected) < 0.001;
            },
            10000));
        // Saved before the check, so a failed comparison leaves its image behind, for example
        // study-viewer-live-switch-pdf-dark.png.
        live.save(
            screenshotFolder() + QStringLiteral("/study-viewer-live-switch-%1-dark.png").arg(QLatin1String(c.name)));
        // At 1000 by 720 pixels, 0.001 allows fewer than 720 differing pixels.
        EXPECT_LT(differingShare(live, expected), 0.001);
    }
}

} // namespace
