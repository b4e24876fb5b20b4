// Renders Explore, Courses and Course detail against the demo platform's catalogue, light and dark,
// wide and narrow, offscreen, to PNG files under $VARNEL_TEST_OUTPUT/screenshots for a reviewer to
// look at. Checks only that each rendering shows the scheme's canvas colour where expected.

#include "BrowsingFixture.h"
#include "core/TransportErrorText.h"
#include "screens/CertificateCard.h"
#include "screens/CourseDetailView.h"
#include "screens/CourseProgressCard.h"
#include "screens/CoursesView.h"
#include "screens/DiscoverView.h"
#include "screens/QuizAvailableCard.h"
#include "screens/SearchDebouncer.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ContentUnavailableView.h"

#include <QBoxLayout>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTcpServer>

#include <functional>

using namespace browsingtest;
using namespace screens;

namespace {

// Builds real screens in a window, waits until they have stopped changing, and saves a picture of
// each under a name made of screen, size and scheme. Each test first fills or deliberately fails
// the stores, then loops over the schemes and, where layout matters, the sizes, with a new view
// for each picture. The scheme is set before a view is built, and the window is dropped before the
// next one is made. Waiting goes through shoot, which takes a condition for the state the picture
// should show. Files have fixed names, so a later run replaces the earlier pictures in the same
// folder.
QString outputFolder()
{
    const QString root
        = qEnvironmentVariable("VARNEL_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/varnel-test-output"));
    const QString folder = root + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

// Sets the theme's own scheme and the application's palette together, so that widgets drawn from
// either one agree. Both outlast the view, which is why the fixture resets them after each test.
void applyScheme(ui::ColorScheme scheme)
{
    ui::VarnelTheme::setColorScheme(scheme);
    QApplication::setPalette(ui::VarnelTheme::palette(scheme));
}

QString schemeName(ui::ColorScheme scheme)
{
    return scheme == ui::ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
}

constexpr std::array schemes {ui::ColorScheme::Light, ui::ColorScheme::Dark};

// The name becomes part of the file name, so it must differ between entries or one picture would
// overwrite another. Some tests pick an entry of the array below by index, so its order matters
// too.
struct Size
{
    const char *name;
    QSize size;
};
// "minimum": the detail column beside the sidebar in a window at its 960-point minimum width.
constexpr std::array sizes {
    Size {"wide", QSize(1280, 860)}, Size {"minimum", QSize(720, 860)}, Size {"narrow", QSize(600, 860)}};

class ScreenshotTest : public BrowsingFixture
{
protected:
    // The scheme is shared by the whole process. Without this reset, a test that ends in dark, as
    // the loops here do, would hand it on to the next one.
    void TearDown() override { applyScheme(ui::ColorScheme::Light); }

    // Waits until `ready` holds and the covers have arrived and faded in, lets layouts settle, then
    // writes the PNG.
    QImage shoot(QWidget *widget, const QString &name, ui::ColorScheme scheme,
        const std::function<bool()> &ready = [] { return true; })
    {
        // A timeout is recorded as a failure but doesn't stop the function: the picture is still
        // saved and shows the state the screen was stuck in. ASSERT couldn't be used here, since
        // it needs a function that returns void.
        EXPECT_TRUE(test::waitUntilSettled([&] { return ready() && coversSettled(*widget); })) << name.toStdString();
        settle(10);
        // Taken only after the extra event rounds, as a cover that has just arrived may still have
        // layout and paint events queued.
        const QImage image = widget->grab().toImage();
        const QString path
            = outputFolder() + QLatin1Char('/') + name + QLatin1Char('-') + schemeName(scheme) + QStringLiteral(".png");
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        return image;
    }

    // Compares one pixel, given in the image's own coordinates, with the scheme's canvas colour.
    // The point must lie where no card or text is drawn.
    static void expectCanvasAt(const QImage &image, QPoint point, ui::ColorScheme scheme)
    {
        const QColor canvas = ui::VarnelTheme::color(ui::NamedColor::VCanvas, scheme);
        const QColor seen = image.pixelColor(point);
        // The three channel differences are added up and may reach 6, which leaves room for
        // rounding: 2 in each channel passes, while 3, 2 and 2 make 7 and fail.
        EXPECT_LE(std::abs(seen.red() - canvas.red()) + std::abs(seen.green() - canvas.green())
                + std::abs(seen.blue() - canvas.blue()),
            6)
            << "at " << point.x() << "," << point.y() << " " << seen.name().toStdString() << " vs "
            << canvas.name().toStdString();
    }
};

} // namespace

TEST_F(ScreenshotTest, Explore)
{
    startPlatform();
    // Loaded once before the loops, so the views start from a filled store instead of each picture
    // waiting for a first load.
    test::await(catalog->refresh(catalogue::Force::No));
    for (const auto scheme : schemes) {
        applyScheme(scheme);
        for (const Size &size : sizes) {
            auto *view = new DiscoverView(*catalog, *courses, *offline, *session.store, covers, navigator);
            inWindow(view, size.size);
            const QImage image = shoot(window.get(), QStringLiteral("explore-") + QLatin1String(size.name), scheme,
                [view] { return view->contentState() == DiscoverView::ContentState::Results; });
            // Four pixels in from the bottom left corner, at the margin beside the cards. Using
            // the image's height keeps the point right for every window size.
            expectCanvasAt(image, QPoint(4, image.height() - 4), scheme);

            // A search without results, once it has settled.
            view->search().setText(QStringLiteral("zzqx"));
            // Waits for the debouncer as well as for the state, so the picture shows the outcome
            // of the typed query and not the results still standing from before it.
            shoot(window.get(), QStringLiteral("explore-no-results-") + QLatin1String(size.name), scheme, [view] {
                return !view->search().isSettling() && view->contentState() == DiscoverView::ContentState::NoResults;
            });
            // inWindow builds the new stack before it lets go of the old one, so without this two
            // windows would exist for a moment. The view pointer isn't used after this.
            window.reset();
        }
    }
}

TEST_F(ScreenshotTest, ExploreUnavailable)
{
    // Called without startPlatform, so the server has no routes and the refresh below ends in a
    // failure with nothing loaded.
    makeStores();
    test::await(catalog->refresh(catalogue::Force::No));
    for (const auto scheme : schemes) {
        applyScheme(scheme);
        auto *view = new DiscoverView(*catalog, *courses, *offline, *session.store, covers, navigator);
        // One size is enough here, which is why the file name carries none.
        inWindow(view, sizes[0].size);
        // Each showing starts another refresh, which fails too: the picture is of its end, not of
        // the placeholder cards shown while it runs.
        shoot(window.get(), QStringLiteral("explore-unavailable"), scheme, [&] {
            return view->contentState() == DiscoverView::ContentState::Unavailable && !catalog->isLoading()
                && !catalog->isRefreshing();
        });
        window.reset();
    }
}

// Nothing listens where the platform should be: the failure reads in the learner's words first,
// with the network's own reason on the line below.
TEST_F(ScreenshotTest, ExploreUnreachable)
{
    // Port 0 lets the system choose a free port. Closing the probe again leaves a port number at
    // which a connection is refused at once, so the test needs no timeout.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    catalogue::LernitAPIClient::Settings settings;
    settings.apiBase = QUrl(QStringLiteral("https://127.0.0.1:%1/api/v1").arg(port));
    settings.session = std::make_shared<core::HttpClient>();
    // Without a delay, any retry follows at once and the test doesn't spend time waiting between
    // attempts.
    settings.retryDelay = std::chrono::milliseconds(0);
    // Creates the other stores the view needs. The catalogue store it makes is replaced just below
    // by one that points at the closed port, so this call must come first.
    makeStores();
    catalog = std::make_unique<catalogue::CatalogStore>(catalogue::LernitAPIClient(std::move(settings)),
        catalogue::LernitCache(catalogue::LernitCache::defaultFreshnessInterval, folder.path()));
    test::await(catalog->refresh(catalogue::Force::No));
    // The notice is dereferenced on the next line, so the test has to stop here if there is none.
    // The same holds for the line count before lines[0] and lines[1] are read.
    ASSERT_TRUE(catalog->notice().has_value());
    const QStringList lines = catalog->notice()->message.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    // The expected sentence comes from the same lookup for a refused connection, so rewording it
    // doesn't break this test.
    EXPECT_EQ(lines[0],
        core::TransportErrorText::of({core::HttpError::Kind::Transport, QNetworkReply::ConnectionRefusedError, {}})
            .sentence);
    EXPECT_TRUE(lines[1].contains(QStringLiteral("refused"), Qt::CaseInsensitive)) << lines[1].toStdString();
    for (const auto scheme : schemes) {
        applyScheme(scheme);
        auto *view = new DiscoverView(*catalog, *courses, *offline, *session.store, covers, navigator);
        inWindow(view, sizes[1].size);
        shoot(window.get(), QStringLiteral("explore-unreachable"), scheme, [&] {
            return view->contentState() == DiscoverView::ContentState::Unavailable && !catalog->isLoading()
                && !catalog->isRefreshing();
        });
        // Looked up only after shoot has waited for the unavailable state.
        auto *unavailable = window->findChild<ui::ContentUnavailableView *>(QStringLiteral("catalog-unavailable"));
        ASSERT_NE(unavailable, nullptr);
        EXPECT_EQ(unavailable->title(), QStringLiteral("Couldn’t load Lernits"));
        // Showing the view starts another refresh, so the notice is read again here instead of
        // being compared with the lines split above.
        EXPECT_EQ(unavailable->description(), catalog->notice()->message);
        window.reset();
    }
}

TEST_F(ScreenshotTest, Courses)
{
    startPlatform();
    test::await(courses->load(catalogue::Force::No));
    for (const auto scheme : schemes) {
        applyScheme(scheme);
        for (const Size &size : sizes) {
            auto *view = new CoursesView(*courses, *catalog, *session.store, covers, navigator);
            inWindow(view, size.size);
            // No condition is given, so shoot waits only for the covers. The courses were already
            // loaded before the view was built.
            const QImage image = shoot(window.get(), QStringLiteral("courses-") + QLatin1String(size.name), scheme);
            expectCanvasAt(image, QPoint(4, image.height() - 4), scheme);
            auto *field = view->findChild<QLineEdit *>(QStringLiteral("courses-search-field"));
            ASSERT_NE(field, nullptr);
            // Types into the real field, so the path from the line edit to the filtered list is
            // covered too. The Explore test sets the text on its search object directly.
            QTest::keyClicks(field, QStringLiteral("zzqx"));
            shoot(window.get(), QStringLiteral("courses-no-results-") + QLatin1String(size.name), scheme,
                [view] { return view->contentState() == CoursesView::ContentState::NoResults; });
            window.reset();
        }
    }
}

TEST_F(ScreenshotTest, CourseDetailWithItsCards)
{
    startPlatform();
    test::await(courses->load(catalogue::Force::No));
    test::await(catalog->refresh(catalogue::Force::No));
    // Calling first() on an empty list isn't allowed, so the test stops here if no course was
    // loaded.
    ASSERT_FALSE(courses->courses().isEmpty());
    // A copy, so the course stays valid for all the views below whatever the store does with its
    // list.
    const catalogue::VarnelCourse course = courses->courses().first();
    for (const auto scheme : schemes) {
        applyScheme(scheme);
        for (const Size &size : sizes) {
            auto *view = new CourseDetailView(course, *catalog, *session.store, navigator);
            inWindow(view, size.size);
            const QImage image
                = shoot(window.get(), QStringLiteral("course-detail-") + QLatin1String(size.name), scheme);
            expectCanvasAt(image, QPoint(4, image.height() - 4), scheme);
            window.reset();
        }

        // The standing cards as the Course page shows them, on the canvas.
        auto *canvas = new ui::RoundedSurface(ui::NamedColor::VCanvas, 0);
        auto *column = new QVBoxLayout(canvas);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(18);
        // The values are fixed, date included, so the card shows the same content on every run.
        catalogue::LernitCertificate passed;
        passed.passed = true;
        passed.quizScore = 92;
        passed.obtainedAt = QDateTime(QDate(2025, 3, 3), QTime(10, 0));
        passed.hash = QStringLiteral("7c2f0e9a51d44b1f8e0c6a3b9d2e7f10c4a8b6d2e9f1a3c5b7d9e0f2a4c6b8d0e1f3a5c7b9d");
        // A passed certificate is given no quiz address, which matches what courseStatus returns
        // for it. The attempted one below gets an address and a handler that does nothing.
        column->addWidget(new CertificateCard(passed, CertificateCard::Scope::course(5, 5), std::nullopt, {}));
        catalogue::LernitCertificate attempted;
        attempted.quizScore = 55;
        const QUrl quiz(QStringLiteral("https://varnel.example/quiz/1"));
        column->addWidget(new CertificateCard(attempted, CertificateCard::Scope::lernit(), quiz, [](const QUrl &) {}));
        column->addWidget(new CourseProgressCard(2, 5, quiz, [](const QUrl &) {}));
        column->addWidget(new QuizAvailableCard(QuizAvailableCard::Level::course(4), [] {}));
        // Takes up the height left over, so the cards keep their natural height at the top instead
        // of being spread over the canvas.
        column->addStretch(1);
        // The canvas never goes into a NavigationStack, so it needs an owner of its own. The
        // layout makes the cards its children, and they are deleted with it at the end of each
        // scheme's pass.
        std::unique_ptr<QWidget> holder(canvas);
        canvas->resize(680, 1180);
        canvas->show();
        shoot(canvas, QStringLiteral("course-standing-cards"), scheme);
    }
}
