// Renders the Lernit page (signed out; signed in with rows in every state; a refusal of access;
// an empty list) light and dark, wide and narrow, offscreen, to PNG files under
// $VARNEL_TEST_OUTPUT/screenshots for a reviewer to look at. Checks that each rendering shows the
// scheme's canvas at the page's edge and the section it is about, and that every text shown reads
// at 4.5:1 or more on the page's canvas and on its cards.

#include "DetailPageFixture.h"
#include "study/detail/LernitContentSection.h"
#include "support/Settle.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ClampedText.h"
#include "ui/views/LernitImage.h"

#include <QImage>

#include <cmath>

using namespace detailtest;

namespace {

// Falls back to a folder under the system's temporary path when the variable is not set. mkpath()
// also makes missing parents and succeeds when the folder is already there, so this can be called
// for each picture.
QString detailOutputFolder()
{
    const QString root
        = qEnvironmentVariable("VARNEL_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/varnel-test-output"));
    const QString path = root + QStringLiteral("/screenshots");
    QDir().mkpath(path);
    return path;
}

// The WCAG contrast ratio. The lighter colour is put on top, so the order of the arguments does
// not matter: black and white give (1 + 0.05) / (0 + 0.05) = 21, and two equal colours give 1.
double detailContrast(const QColor &a, const QColor &b)
{
    // Each sRGB channel is made linear before weighting. The weights add up to 1, so luminance
    // runs from 0 for black to 1 for white.
    const auto luminance = [](const QColor &color) {
        const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Whether the page's cover shows what it will keep showing: it has arrived (or given up) and
// finished fading in.
bool coverSettled(const QWidget &root)
{
    // Hidden covers are passed over, and a page without a visible cover counts as settled at once.
    for (const ui::LernitImage *cover : root.findChildren<ui::LernitImage *>()) {
        if (cover->isVisible()
            && (cover->isLoading() || cover->isFading() || cover->content() == ui::LernitImage::Content::RemoteLoading))
            return false;
    }
    return true;
}

// The scheme is set in the theme and in the application's palette, so that widgets painting from
// either one agree. Both outlive a single test, which is why TearDown() puts Light back.
void applyDetailScheme(ui::ColorScheme scheme)
{
    ui::VarnelTheme::setColorScheme(scheme);
    QApplication::setPalette(ui::VarnelTheme::palette(scheme));
}

class LernitDetailScreenshots : public DetailPageFixture
{
protected:
    // Runs even when a test stops at a failed ASSERT, so a dark rendering cannot leak its colours
    // into the next test.
    void TearDown() override
    {
        applyDetailScheme(ui::ColorScheme::Light);
        DetailPageFixture::TearDown();
    }

    // Each text is measured against both backgrounds, whichever one it lies on, so it can move
    // between canvas and card without a new check. The count guards against an empty pass: with no
    // visible text the loop would find nothing wrong, so at least six texts must have been
    // measured.
    void expectReadableTexts(ui::ColorScheme scheme) const
    {
        int checked = 0;
        for (const ui::ClampedText *text : page->findChildren<ui::ClampedText *>()) {
            if (!text->isVisible() || text->text().isEmpty())
                continue;
            ++checked;
            const QColor ink = ui::VarnelTheme::color(text->color(), scheme);
            for (const ui::NamedColor background : {ui::NamedColor::VCanvas, ui::NamedColor::VSurface})
                EXPECT_GE(detailContrast(ink, ui::VarnelTheme::color(background, scheme)), 4.5)
                    << text->text().toStdString() << " (" << text->objectName().toStdString() << ")";
        }
        EXPECT_GT(checked, 5);
    }

    // Makes four pictures of one Lernit, two schemes by two sizes, each from a newly opened
    // window. The body is the state the content section must have reached before the picture
    // counts. A name such as signed-out gives lernit-detail-signed-out-wide-light.png and its
    // three siblings.
    void shootAll(const catalogue::Lernit &lernit, const QString &name, study::LernitContentSection::Body body)
    {
        struct Size
        {
            const char *name;
            QSize size;
        };
        for (const ui::ColorScheme scheme : {ui::ColorScheme::Light, ui::ColorScheme::Dark}) {
            // Applied before the page is opened, so the page is built in the scheme it is checked
            // against.
            applyDetailScheme(scheme);
            for (const Size &size : {Size {"wide", QSize(1280, 1500)}, Size {"narrow", QSize(640, 2600)}}) {
                open(lernit, size.size);
                waitForPage();
                // The cover arrives and fades in on its own time. A picture taken too early would
                // show a half-faded cover and differ from run to run.
                EXPECT_TRUE(test::waitUntilSettled([&] { return coverSettled(*window); }));
                settle(10);
                EXPECT_EQ(page->contentSection()->body(), body);
                expectReadableTexts(scheme);
                const QImage image = window->grab().toImage();
                const QString path = detailOutputFolder() + QStringLiteral("/lernit-detail-") + name + QLatin1Char('-')
                    + QLatin1String(size.name) + QLatin1Char('-')
                    + (scheme == ui::ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light"))
                    + QStringLiteral(".png");
                EXPECT_TRUE(image.save(path)) << path.toStdString();
                const QColor canvas = ui::VarnelTheme::color(ui::NamedColor::VCanvas, scheme);
                // A point near the lower left corner, two pixels in and on the third row from the
                // bottom, where the bare canvas should show.
                const QColor seen = image.pixelColor(2, image.height() - 3);
                // The differences of the three channels are added up, so a small rounding such as
                // 2 in each channel still passes, while the other scheme's canvas does not.
                EXPECT_LE(std::abs(seen.red() - canvas.red()) + std::abs(seen.green() - canvas.green())
                        + std::abs(seen.blue() - canvas.blue()),
                    6)
                    << path.toStdString();
                // The window is destroyed with the page inside it, so page must not be used again
                // until the next open() has made a new one.
                window.reset();
                settle();
            }
        }
    }
};

} // namespace

// The fields are a copy, so the catalogue's own entry stays as it is. Of the two addresses put in,
// the long one has to be shortened to fit a narrow page and the short one does not.
TEST_F(LernitDetailScreenshots, SignedOut)
{
    makeSession(Start::SignedOut);
    loadCatalogue();
    catalogue::Lernit::Fields fields = catalogueLernit(1003).fields();
    fields.brevixURLs = {QUrl(QStringLiteral("https://code.varnel.example/varnel/intro-notebooks/blob/main/"
                                             "chapter-one/exercises/solutions/first-steps-with-python.ipynb")),
        QUrl(QStringLiteral("https://code.varnel.example/varnel/slides.py"))};
    shootAll(catalogue::Lernit(fields), QStringLiteral("signed-out"), study::LernitContentSection::Body::SignedOut);
}

// Three rows in three states: the slides have a recorded page, the video has no position at all,
// and the handout is marked complete by hand.
TEST_F(LernitDetailScreenshots, SignedInWithRows)
{
    setEnrolled({1004});
    makeSession(Start::SignedIn);
    loadCatalogue();
    catalogue::LernitComponent slides = component(41, QStringLiteral("pdf"), file(41), true);
    slides.title = QStringLiteral("Lecture slides");
    slides.sizeBytes = 2400000;
    // The download address is itself an .m3u8 playlist, which the study rules treat as streaming
    // only, even though the component is flagged downloadable.
    catalogue::LernitComponent video
        = component(42, QStringLiteral("video"), QUrl(QStringLiteral("https://cdn.varnel.example/live/index.m3u8")),
            true, QUrl(QStringLiteral("https://cdn.varnel.example/live/index.m3u8")));
    video.title = QStringLiteral("Recorded presentation");
    catalogue::LernitComponent handout = component(43, QStringLiteral("pdf"), file(43), true);
    handout.title = QStringLiteral("Handout");
    handout.sizeBytes = 180000;
    setComponents(1004, {slides, video, handout});
    // Positions are written before the page opens and are keyed by Lernit and component ID. ASSERT
    // is used because the pictures would show the wrong states if a write failed.
    ASSERT_TRUE(positions->recordDocumentPage(
        {std::nullopt, 1004, 41}, slides, learning::LearningPositionStore::Write::Now, 4, 12));
    ASSERT_TRUE(positions->setManualCompletion(
        {std::nullopt, 1004, 43}, handout, learning::LearningPositionStore::Write::Now, true));
    shootAll(catalogueLernit(1004), QStringLiteral("signed-in"), study::LernitContentSection::Body::Rows);
}

TEST_F(LernitDetailScreenshots, RefusedAccess)
{
    makeSession(Start::SignedIn);
    loadCatalogue();
    // The server refuses with a 403 and a JSON body, which must lead to the Error body and not to
    // an empty list.
    setComponentFailure(
        1005, 403, R"({"message":"This Lernit is not part of your enrolments.","code":"not_enrolled"})");
    shootAll(catalogueLernit(1005), QStringLiteral("error"), study::LernitContentSection::Body::Error);
}

TEST_F(LernitDetailScreenshots, EmptyAndNotEnrolled)
{
    makeSession(Start::SignedIn);
    loadCatalogue();
    // An empty list is a successful answer, so the page must show Empty here, in contrast to the
    // refusal in the test before.
    setComponents(1006, {});
    shootAll(catalogueLernit(1006), QStringLiteral("empty"), study::LernitContentSection::Body::Empty);
}
