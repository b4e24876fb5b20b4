// Renders the shared views, the welcome screen and the About screen in light and dark, offscreen,
// to PNG files under $VARNEL_TEST_OUTPUT/screenshots for a reviewer to look at. Checks only that
// each rendering has the scheme's canvas or surface colour where expected.

#include "SessionFixture.h"
#include "screens/AboutVarnelView.h"
#include "screens/WelcomeView.h"
#include "support/Settle.h"
#include "ui/MotionPreference.h"
#include "ui/VarnelTheme.h"
#include "ui/views/BuiltByCredit.h"
#include "ui/views/InlineNotice.h"
#include "ui/views/LernitCard.h"
#include "ui/views/LernitImage.h"
#include "ui/views/LoadingCardsView.h"
#include "ui/views/RoundedSurface.h"
#include "ui/views/ShareSheet.h"
#include "ui/views/VarnelButtonStyle.h"
#include "ui/views/VarnelLogo.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ui;

namespace {

// The temp-directory default applies only when the variable is unset. The folder is created on
// every call, and mkpath succeeds if it already exists, so no test depends on another having run
// first. If creation fails, the failure shows up at the save in shoot().
QString outputFolder()
{
    const QString root
        = qEnvironmentVariable("VARNEL_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/varnel-test-output"));
    const QString folder = root + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

// Forms the end of the file name, which keeps the light and dark runs of one test from overwriting
// each other's picture.
QString schemeName(ColorScheme scheme)
{
    return scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// Sets both the theme's own scheme and the application palette. Both are process-wide and outlast
// the test, which is why TearDown() calls this again.
void applyScheme(ColorScheme scheme)
{
    VarnelTheme::setColorScheme(scheme);
    QApplication::setPalette(VarnelTheme::palette(scheme));
}

// Shows the widget offscreen at the size, lets layouts settle, grabs it and writes the PNG.
QImage shoot(QWidget *widget, QSize size, const QString &name, ColorScheme scheme)
{
    widget->resize(size);
    widget->show();
    // Layout work is posted as events and handling it can post more, hence several passes.
    // processEvents() does not wait for work still running on another thread, so a caller showing
    // such content must wait for it before calling shoot().
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const QImage image = widget->grab().toImage();
    // For example, "about" in the dark scheme becomes about-dark.png.
    const QString path
        = outputFolder() + QLatin1Char('/') + name + QLatin1Char('-') + schemeName(scheme) + QStringLiteral(".png");
    // A failed save fails the test but does not stop it, so the image is still returned for the
    // caller's pixel checks.
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    return image;
}

// A padded canvas holding one view, so small views are seen on their background.
QWidget *onCanvas(QWidget *content, int margin = 24)
{
    // The canvas has no parent, so the caller must own it. Adding the content to the layout makes
    // it a child of the canvas, and deleting the canvas then deletes the content too.
    auto *canvas = new RoundedSurface(NamedColor::VCanvas, 0);
    auto *layout = new QVBoxLayout(canvas);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(content);
    // The stretch takes up spare height, leaving the content at the top instead of spread over the
    // whole canvas.
    layout->addStretch(1);
    return canvas;
}

catalogue::Lernit sampleLernit(qint64 id, const QString &title, const QString &summary, std::optional<QString> who)
{
    catalogue::Lernit::Fields fields;
    fields.id = id;
    fields.title = title;
    fields.summary = summary;
    fields.instructorName = std::move(who);
    return catalogue::Lernit(fields);
}

// The parameter is the colour scheme, so each test body runs once in light and once in dark.
class ScreenshotTest : public ::testing::TestWithParam<ColorScheme>
{
protected:
    void SetUp() override
    {
        // Runs before the test body builds any view, so the views are created with reduced motion
        // and the right scheme already in force.
        setMotionPreference(Motion::Reduced);
        applyScheme(GetParam());
    }
    void TearDown() override
    {
        // Puts back fixed values, light and full motion, rather than whatever was set before. It
        // also runs after a failed ASSERT, so later tests don't inherit this state.
        applyScheme(ColorScheme::Light);
        setMotionPreference(Motion::Full);
    }

    QColor canvas() const { return VarnelTheme::color(NamedColor::VCanvas, GetParam()); }
};

} // namespace

TEST_P(ScreenshotTest, SharedViews)
{
    {
        std::unique_ptr<QWidget> view(onCanvas(new LoadingCardsView(DynamicTypeSize::Large)));
        const QImage image = shoot(view.get(), {1000, 420}, QStringLiteral("loading-cards"), GetParam());
        // onCanvas() leaves a margin of 24, so pixel (2, 2) lies outside the cards and shows only
        // the background.
        EXPECT_EQ(image.pixelColor(2, 2), canvas());
    }
    {
        std::unique_ptr<QWidget> view(onCanvas(new LoadingCardsView(DynamicTypeSize::Accessibility2)));
        shoot(view.get(), {760, 900}, QStringLiteral("loading-cards-accessibility"), GetParam());
    }
    {
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        layout->setSpacing(12);
        layout->addWidget(new InlineNotice(InlineNotice::Kind::Info, QStringLiteral("Showing the saved catalogue.")));
        layout->addWidget(new InlineNotice(InlineNotice::Kind::Warning,
            QStringLiteral("Some pages of the catalogue could not be loaded. The list may be incomplete; pull to "
                           "refresh or try again later to see every Lernit the platform publishes.")));
        layout->addWidget(
            new InlineNotice(InlineNotice::Kind::Error, QStringLiteral("You are offline. Showing saved Lernits.")));
        // Both tuples must have the same element types, here two C strings around a bool, or the
        // braced list can't be deduced.
        for (const auto &[label, primary, symbol] :
            {std::tuple {"Sign in with Varnel", true, "lock.fill"}, std::tuple {"Browse the catalogue", false, ""}}) {
            auto *button = new QPushButton(QString::fromUtf8(label));
            button->setProperty(VarnelButtonStyle::symbolProperty, QString::fromLatin1(symbol));
            // setStyle() does not take ownership, so one shared style can serve several buttons
            // but must outlive them.
            if (primary)
                button->setStyle(VarnelPrimaryButtonStyle::shared());
            else
                button->setStyle(VarnelSecondaryButtonStyle::shared());
            layout->addWidget(button);
        }
        auto *pressed = new QPushButton(QStringLiteral("Pressed primary"));
        pressed->setStyle(VarnelPrimaryButtonStyle::shared());
        // Draws the button as held down without emitting pressed or clicked.
        pressed->setDown(true);
        layout->addWidget(pressed);
        auto *credits = new QHBoxLayout;
        credits->addWidget(new BuiltByCredit(BuiltByCredit::Form::Compact, DynamicTypeSize::Large));
        credits->addWidget(new BuiltByCredit(BuiltByCredit::Form::Full, DynamicTypeSize::Large));
        credits->addWidget(new BuiltByCredit(BuiltByCredit::Form::Full, DynamicTypeSize::Accessibility1));
        credits->addStretch(1);
        layout->addLayout(credits);
        auto *logos = new QHBoxLayout;
        logos->addWidget(new VarnelLogo(VarnelLogo::Form::Compact));
        logos->addWidget(new VarnelLogo(VarnelLogo::Form::Full));
        logos->addStretch(1);
        layout->addLayout(logos);
        std::unique_ptr<QWidget> view(onCanvas(column));
        shoot(view.get(), {640, 560}, QStringLiteral("notices-buttons-credit-logo"), GetParam());
    }
}

TEST_P(ScreenshotTest, LernitCards)
{
    // Declared before the view, so the view is destroyed first and the folder with the cover is
    // removed after it.
    QTemporaryDir folder;
    QImage cover(320, 180, QImage::Format_RGB32);
    cover.fill(QColor(236, 170, 60));
    const QString coverPath = folder.filePath(QStringLiteral("12-cover"));
    // The file name has no extension to tell the format from, so PNG is named explicitly. The test
    // stops here on failure because the second card needs this file.
    ASSERT_TRUE(cover.save(coverPath, "PNG"));

    auto *grid = new QWidget;
    auto *layout = new QVBoxLayout(grid);
    layout->setSpacing(16);
    // The three cards cover different content: summary and instructor without a cover, a cover
    // without an instructor, and a title alone at a larger type size.
    layout->addWidget(new LernitCard(sampleLernit(7, QStringLiteral("Bayesian updating with conjugate priors"),
                                         QStringLiteral("How a prior and a likelihood combine, worked through on "
                                                        "coin flips and rare events."),
                                         QStringLiteral("Ada Example")),
        std::nullopt, SavedOnDevice::No, DynamicTypeSize::Large));
    layout->addWidget(new LernitCard(sampleLernit(12, QStringLiteral("Fourier series in one lecture"),
                                         QStringLiteral("Periodic functions as sums of sines."), std::nullopt),
        QUrl::fromLocalFile(coverPath), SavedOnDevice::Yes, DynamicTypeSize::Large));
    layout->addWidget(new LernitCard(sampleLernit(13, QStringLiteral("Title only"), QString(), std::nullopt),
        std::nullopt, SavedOnDevice::No, DynamicTypeSize::Accessibility1));
    std::unique_ptr<QWidget> view(onCanvas(grid));
    view->resize(460, 700);
    view->show();
    // The saved cover is read off the GUI thread; motion is reduced, so it shows without a fade.
    auto *saved = grid->findChild<LernitCard *>(QStringLiteral("lernit-card-12"));
    ASSERT_NE(saved, nullptr);
    EXPECT_TRUE(test::waitUntilSettled([saved] { return !saved->cover()->isLoading(); }));
    // The end of loading does not by itself prove that an image arrived, so that is checked
    // separately before the picture is taken.
    EXPECT_TRUE(saved->cover()->hasLocalImage());
    shoot(view.get(), {460, 700}, QStringLiteral("lernit-cards"), GetParam());
}

TEST_P(ScreenshotTest, WelcomeAndAbout)
{
    {
        // The view gets a raw pointer to the session's store, so the session is declared first and
        // outlives it.
        apptest::SessionFixture session(apptest::Session::SignedOut);
        screens::WelcomeView welcome(session.store.get(), screens::WelcomeMode::Launch, [] {});
        const QImage image = shoot(&welcome, {1100, 760}, QStringLiteral("welcome-launch"), GetParam());
        // There is no onCanvas() wrapper here, so the screen itself must show the canvas colour at
        // its corner.
        EXPECT_EQ(image.pixelColor(4, 4), canvas());
    }
    {
        apptest::SessionFixture session(apptest::Session::SignedOut);
        screens::WelcomeView welcome(session.store.get(), screens::WelcomeMode::Launch, [] {});
        // Sign-in starts before the picture and is cancelled only after it, so the grab happens
        // while the attempt is under way.
        welcome.startSignIn();
        shoot(&welcome, {600, 760}, QStringLiteral("welcome-launch-narrow-signing-in"), GetParam());
        session.store->cancelSignIn();
        // The spy is attached after the cancel, so this relies on signInEnded arriving later
        // through the event loop. A signal emitted inside cancelSignIn() would not be counted, and
        // the wait would return false after 2000 ms.
        QSignalSpy ended(&welcome, &screens::WelcomeView::signInEnded);
        EXPECT_TRUE(ended.wait(2000));
    }
    {
        apptest::SessionFixture session(apptest::Session::SignedIn);
        screens::WelcomeView welcome(session.store.get(), screens::WelcomeMode::Revisit, [] {});
        shoot(&welcome, {1100, 760}, QStringLiteral("welcome-revisit-signed-in"), GetParam());
    }
    {
        screens::AboutVarnelView about;
        const QImage image = shoot(&about, {900, 1100}, QStringLiteral("about"), GetParam());
        EXPECT_EQ(image.pixelColor(4, 4), canvas());
    }
    {
        ShareSheet sheet({QUrl(QStringLiteral("https://varnel.example/lernits/7")), QStringLiteral("/tmp/note.pdf")});
        shoot(&sheet, {360, 300}, QStringLiteral("share-sheet"), GetParam());
    }
}

// Three tests times two schemes gives six runs. The lambda supplies the last part of each name, as
// in Schemes/ScreenshotTest.SharedViews/Dark, and must return unique names of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Schemes, ScreenshotTest, ::testing::Values(ColorScheme::Light, ColorScheme::Dark),
    [](const ::testing::TestParamInfo<ColorScheme> &info) {
        return info.param == ColorScheme::Dark ? std::string("Dark") : std::string("Light");
    });
