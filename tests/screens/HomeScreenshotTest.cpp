// Renders Home (signed out; signed in with enrolments, progress, recent records and downloads) and
// the enrolled list, light and dark, wide and narrow, offscreen, to PNG files under
// $VARNEL_TEST_OUTPUT/screenshots for a reviewer to look at. Checks only that each rendering shows
// the scheme's canvas colour at the page's edge.

#include "HomeFixture.h"
#include "screens/EnrolledLernitsView.h"
#include "ui/VarnelTheme.h"

#include <QImage>

using namespace hometest;
using namespace screens;

namespace {

// Saves a picture of each page state in two colour schemes and two window sizes. A test first
// fills the stores if its state needs records, then gives shootAll a function that builds the
// page; shootAll sets the scheme, shows a fresh view in the fixture's window, waits for stores and
// covers, grabs the window and compares one pixel with the canvas colour. fillLearning has to run
// before shootAll, because it replaces the download and session stores that the views are built
// from. The scheme belongs to the whole application, so TearDown sets it back to light.
QString homeOutputFolder()
{
    const QString root
        = qEnvironmentVariable("VARNEL_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/varnel-test-output"));
    const QString path = root + QStringLiteral("/screenshots");
    QDir().mkpath(path);
    return path;
}

// Sets both the theme's own scheme and the application palette; with only one of them changed,
// theme colours and palette colours on a page could come from different schemes.
void applyHomeScheme(ui::ColorScheme scheme)
{
    ui::VarnelTheme::setColorScheme(scheme);
    QApplication::setPalette(ui::VarnelTheme::palette(scheme));
}

struct HomeSize
{
    // Becomes part of the file name, so two sizes with the same name would overwrite each other's
    // pictures.
    const char *name;
    QSize size;
};
constexpr std::array homeSizes {HomeSize {"wide", QSize(1280, 1400)}, HomeSize {"narrow", QSize(600, 1400)}};
constexpr std::array homeSchemes {ui::ColorScheme::Light, ui::ColorScheme::Dark};

class HomeScreenshotTest : public HomeFixture
{
protected:
    void SetUp() override
    {
        startPlatform();
        makeHomeStores();
        test::await(catalog->refresh(catalogue::Force::No));
        ASSERT_TRUE(QTest::qWaitFor([&] { return learningStore->isLoaded(); }, 5000));
    }
    void TearDown() override
    {
        applyHomeScheme(ui::ColorScheme::Light);
        HomeFixture::TearDown();
    }

    // Takes a function and not a widget because each of the four renderings needs a new view,
    // built after its scheme is set and shown in its own window.
    void shootAll(const std::function<QWidget *()> &make, const QString &name)
    {
        for (const ui::ColorScheme scheme : homeSchemes) {
            applyHomeScheme(scheme);
            for (const HomeSize &size : homeSizes) {
                QWidget *view = make();
                inWindow(view, size.size);
                waitForStores();
                EXPECT_TRUE(test::waitUntilSettled([&] { return coversSettled(*window); }));
                settle(10);
                const QImage image = window->grab().toImage();
                // For example "home-signed-in-wide-dark.png" for the name "home-signed-in".
                const QString path = homeOutputFolder() + QLatin1Char('/') + name + QLatin1Char('-')
                    + QLatin1String(size.name) + QLatin1Char('-')
                    + (scheme == ui::ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light"))
                    + QStringLiteral(".png");
                EXPECT_TRUE(image.save(path)) << path.toStdString();
                const QColor canvas = ui::VarnelTheme::color(ui::NamedColor::VCanvas, scheme);
                const QColor seen = image.pixelColor(2, image.height() - 3);
                // The three channel differences are added up: 2 off in each channel makes 6 and
                // passes, 3, 3 and 1 make 7 and fail.
                EXPECT_LE(std::abs(seen.red() - canvas.red()) + std::abs(seen.green() - canvas.green())
                        + std::abs(seen.blue() - canvas.blue()),
                    6)
                    << path.toStdString();
                window.reset();
            }
        }
    }

    void fillLearning()
    {
        writeDownloads(5);
        const QList<catalogue::Lernit> lernits = catalog->lernits().mid(0, 9);
        // Seven enrolments are one more than the six rows Home lists, so the picture also shows
        // the shortened list.
        signIn(lernits.mid(0, 7));
        // Opened from the last to the first, so Lernit 0 is the newest record.
        for (int i = 8; i >= 0; --i)
            ASSERT_TRUE(bool(test::await(learningStore->markOpened(lernits[i].id()))));
        recordPage(lernits[0].id(), 1, 12, 12);
        recordPage(lernits[0].id(), 2, 4, 12);
        recordPage(lernits[1].id(), 3, 2, 8);
        // Recorded last, so this is the position the continue card shows: 3725 of 7200 seconds,
        // which is 1:02:05 and 51 percent.
        recordVideo(lernits[2].id(), 4, 3725, 7200);
    }
};

} // namespace

TEST_F(HomeScreenshotTest, HomeSignedOut)
{
    shootAll([this] { return new HomeView(stores(), navigator); }, QStringLiteral("home-signed-out"));
}

TEST_F(HomeScreenshotTest, HomeSignedInWithProgress)
{
    fillLearning();
    shootAll([this] { return new HomeView(stores(), navigator); }, QStringLiteral("home-signed-in"));
}

TEST_F(HomeScreenshotTest, EnrolledList)
{
    fillLearning();
    shootAll([this] { return new EnrolledLernitsView(authentication(), *catalog, covers, navigator); },
        QStringLiteral("enrolled-lernits"));
}

TEST_F(HomeScreenshotTest, EnrolledListSignedOut)
{
    shootAll([this] { return new EnrolledLernitsView(authentication(), *catalog, covers, navigator); },
        QStringLiteral("enrolled-lernits-signed-out"));
}
