// The app shell with its real stores in temporary folders: the store bundle's order, the welcome
// gate, the sections and their navigation stacks, the Library's pending sub-section, the menus,
// the start-up task, "Refresh Catalogue" and the appearance applied to open windows. The platform
// host of this test points at a closed port on 127.0.0.1, so every catalogue request fails at once.

#include "account/AuthenticationStore.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/services/AIServices.h"
#include "app/AppStores.h"
#include "app/AppTasks.h"
#include "app/shell/AccountDestinations.h"
#include "app/shell/MainWindow.h"
#include "app/shell/RootView.h"
#include "app/shell/VarnelLernitsApp.h"
#include "catalogue/CatalogStore.h"
#include "catalogue/CourseStore.h"
#include "catalogue/FeaturedStore.h"
#include "catalogue/LernitComponent.h"
#include "learner/views/LibraryView.h"
#include "learning/AnchoredBookmarkStore.h"
#include "learning/LearningPositionStore.h"
#include "learning/LearningStore.h"
#include "screens/AccountView.h"
#include "screens/DiscoverView.h"
#include "screens/HomeView.h"
#include "study/viewer/BookmarkedStudyView.h"
#include "support/Await.h"
#include "ui/AppLinks.h"
#include "ui/AppRouter.h"
#include "ui/AppSettings.h"
#include "ui/AppearanceController.h"
#include "ui/AppearanceSetting.h"
#include "ui/DesktopColorScheme.h"
#include "ui/ExternalUrlOpener.h"
#include "ui/MotionPreference.h"
#include "ui/VarnelTheme.h"
#include "ui/views/InlineNotice.h"
#include "ui/views/NavigationStack.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPointer>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>

using namespace app;
using namespace ui;
using Tab = AppRouter::Tab;
using LibrarySection = AppRouter::LibrarySection;

namespace {

// Gives each test its own temporary folder for data, caches and settings, and records web
// addresses instead of opening them. Tests first write the settings they need, then build the
// stores, then a window over them. Stores and windows are locals of the test, so they are gone
// before TearDown runs and before the folder is removed.
class ShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // settle() handles waiting events but does not wait for time to pass, so the tests must
        // not depend on an animation that is still running.
        setMotionPreference(Motion::Reduced);
        // The recorder captures this fixture, so it must not stay installed after the test. The
        // opener it replaces is kept, and TearDown puts that one back.
        previousOpener = setExternalUrlOpener([this](const QUrl &url) { opened << url; });
    }
    void TearDown() override
    {
        setExternalUrlOpener(previousOpener);
        setMotionPreference(Motion::Full);
    }

    // Keeps every location inside the test's folder. The token service gets a new UUID on each
    // call, so no sign-in saved by another run or by an installed app can be found under it. Data
    // and settings paths stay the same within a test, which lets a second reader of the folder see
    // what the first one wrote.
    std::unique_ptr<AppStores> makeStores()
    {
        AppStores::Locations locations;
        locations.dataDirectory = folder.filePath(QStringLiteral("data"));
        locations.cacheDirectory = folder.filePath(QStringLiteral("cache"));
        locations.tokenService = QStringLiteral("example.varnel.test.")
            + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".oauth");
        locations.settingsFile = settingsFile();
        return std::make_unique<AppStores>(locations);
    }

    QString settingsFile() const { return folder.filePath(QStringLiteral("settings.ini")); }
    // Writes a setting to the file the stores' settings will open.
    void storeSetting(const QString &key, const QVariant &value) const
    {
        // The temporary settings object is gone at the end of this statement. Call this before
        // makeStores(), so that the stores and the root view start with the value already in the
        // file.
        AppSettings(settingsFile()).setValue(key, value);
    }

    // One handled event often posts another, such as a layout request after a screen change, so a
    // single pass is not enough. The passes do not wait for timers or network replies, and
    // deferred deletions are not run by processEvents outside an event loop; tests that need
    // either use QTest::qWaitFor.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    // Looks a row up by its visible name, so the tests do not depend on its position. Gives null
    // when no row has that name.
    static QListWidgetItem *row(RootView &root, RootView::Section section)
    {
        for (int i = 0; i < root.sidebar()->count(); ++i) {
            if (root.sidebar()->item(i)->text() == RootView::rawValue(section))
                return root.sidebar()->item(i);
        }
        return nullptr;
    }

    static void click(RootView &root, RootView::Section section)
    {
        QListWidgetItem *item = row(root, section);
        ASSERT_NE(item, nullptr);
        // visualItemRect is in the coordinates of the viewport, so the click goes to the viewport
        // and not to the list widget around it. A real mouse click is used so that the list's own
        // selection handling is tested as well.
        const QRect area = root.sidebar()->visualItemRect(item);
        QTest::mouseClick(root.sidebar()->viewport(), Qt::LeftButton, {}, area.center());
        settle();
    }

    QTemporaryDir folder;
    QList<QUrl> opened;
    ExternalUrlOpener previousOpener;
};

} // namespace

TEST_F(ShellTest, StoresAreBuiltOnceInTheirOrder)
{
    const auto stores = makeStores();
    // Comparing the whole list finds a store that is missing, built twice or moved. The order
    // matters where a store is handed one built before it.
    EXPECT_EQ(stores->buildOrder(),
        (QStringList {QStringLiteral("LernitAPIClient"), QStringLiteral("LernitCache"), QStringLiteral("CatalogStore"),
            QStringLiteral("CourseStore"), QStringLiteral("FeaturedCache"), QStringLiteral("FeaturedStore"),
            QStringLiteral("OfflineLibrary"), QStringLiteral("ComponentDownloadStore"), QStringLiteral("LearningStore"),
            QStringLiteral("KeychainTokenStore"), QStringLiteral("VarnelOAuthHTTPClient"),
            QStringLiteral("AuthenticatedAPIClient"), QStringLiteral("VarnelWebAuthenticationSession"),
            QStringLiteral("AuthenticationStore"), QStringLiteral("LearningPositionStore"),
            QStringLiteral("AnchoredBookmarkStore"), QStringLiteral("AppRouter"), QStringLiteral("AIServices"),
            QStringLiteral("AppSettings"), QStringLiteral("CoverImageLoader")}));
    EXPECT_EQ(stores->router().tab(), Tab::Home);
    EXPECT_EQ(stores->router().pendingLibrarySection(), std::nullopt);
    // Building the stores does not read the saved sign-in; the phase stays at restoring until
    // someone asks for the restore.
    EXPECT_EQ(stores->authentication().phase(), account::AuthenticationStore::Phase::restoring);
    EXPECT_TRUE(stores->catalog().lernits().isEmpty());
    EXPECT_FALSE(stores->catalog().isLoading());
    // Nothing is written at start.
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("data"))));
}

TEST_F(ShellTest, LeavingTheAppWritesPendingResumePositions)
{
    const auto stores = makeStores();
    catalogue::LernitComponent video;
    video.id = 3051;
    video.type = QStringLiteral("video");
    // The last number is the id of the video component above; both reports must use the same key
    // to count as one run.
    const learning::LearningPositionKey key {std::nullopt, 120, 3051};
    using Write = learning::LearningPositionStore::Write;
    // The first report of a run is written at once; the next one waits for the throttle.
    ASSERT_TRUE(stores->positions().recordVideoProgress(key, video, Write::WhenDue, 10, 600).ok());
    // One second further on, this position is accepted but kept in memory, as the next check
    // confirms. Without it there would be nothing left for the state change to write.
    ASSERT_TRUE(stores->positions().recordVideoProgress(key, video, Write::WhenDue, 11, 600).ok());
    ASSERT_TRUE(stores->positions().hasUnwrittenChanges());

    // Emitting the signal by hand stands for the learner switching to another application. No
    // events are processed before the next check, so the write has to be finished when the signal
    // returns; a queued write could be lost if the app quit.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(stores->positions().hasUnwrittenChanges());
    // A second store over the same folder can know only what reached the disk. It must find 11,
    // the position held back by the throttle; 10 would mean that just the first report was saved.
    learning::LearningPositionStore reloaded(folder.filePath(QStringLiteral("data")));
    ASSERT_TRUE(reloaded.position(key).has_value());
    EXPECT_EQ(reloaded.position(key)->videoResumeSeconds, 11.0);
}

TEST_F(ShellTest, WelcomeShowsUntilFinishedOnceAndNeverAfter)
{
    const auto stores = makeStores();
    {
        // No setting was stored beforehand, so the missing key counts as a welcome not yet seen.
        // The inner scope destroys this root view before the next one is built over the same
        // stores, as a new launch would.
        RootView root(*stores);
        root.resize(1100, 760);
        root.show();
        settle();
        ASSERT_TRUE(root.isShowingWelcome());
        auto *browse = root.findChild<QPushButton *>(QStringLiteral("welcome-browse-button"));
        ASSERT_NE(browse, nullptr);
        QTest::mouseClick(browse, Qt::LeftButton);
        settle();
        EXPECT_FALSE(root.isShowingWelcome());
        EXPECT_TRUE(stores->settings().boolValue(RootView::hasSeenWelcomeKey, false));
        EXPECT_EQ(root.selection(), RootView::Section::Home);
        ASSERT_NE(root.navigationStack(), nullptr);
        EXPECT_NE(qobject_cast<screens::HomeView *>(root.navigationStack()->root()), nullptr);
    }
    // The next launch opens straight into Home.
    RootView next(*stores);
    // The second view is neither shown nor given time for events, so the choice between welcome
    // page and sections is already made in its constructor.
    EXPECT_FALSE(next.isShowingWelcome());
    EXPECT_EQ(next.findChild<QWidget *>(QStringLiteral("welcome-page")), nullptr);
}

TEST_F(ShellTest, SectionsStartAFreshStackAndADeselectionKeepsTheSection)
{
    // Without this the welcome page would be showing instead of the sections that the test clicks
    // through.
    storeSetting(RootView::hasSeenWelcomeKey, true);
    const auto stores = makeStores();
    RootView root(*stores);
    root.resize(1100, 760);
    root.show();
    settle();
    // Ends the test if the number of rows differs, because the loop below reads five items by
    // index.
    ASSERT_EQ(root.sidebar()->count(), 5);
    const QStringList titles {QStringLiteral("Home"), QStringLiteral("Learning"), QStringLiteral("Explore"),
        QStringLiteral("Courses"), QStringLiteral("Library")};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(root.sidebar()->item(i)->text(), titles[i]);

    click(root, RootView::Section::Explore);
    EXPECT_EQ(stores->router().tab(), Tab::Explore);
    ASSERT_NE(qobject_cast<screens::DiscoverView *>(root.navigationStack()->root()), nullptr);
    // A blank second level makes the reset visible: going to Courses and back must give depth 1
    // with a DiscoverView on top, not the pushed page.
    root.navigationStack()->push(new QWidget);
    EXPECT_EQ(root.navigationStack()->depth(), 2);

    click(root, RootView::Section::Courses);
    click(root, RootView::Section::Explore);
    EXPECT_EQ(root.navigationStack()->depth(), 1);
    EXPECT_NE(qobject_cast<screens::DiscoverView *>(root.navigationStack()->top()), nullptr);

    // Clicking the selected row, or a deselection, keeps the section.
    click(root, RootView::Section::Explore);
    // The list allows its selection to be cleared, for which there is no section to show. The root
    // view must keep the tab and select the row again, or the sidebar would stop matching the
    // screen.
    root.sidebar()->clearSelection();
    settle();
    EXPECT_EQ(stores->router().tab(), Tab::Explore);
    EXPECT_TRUE(row(root, RootView::Section::Explore)->isSelected());

    // Another screen switching the router's tab moves the sidebar too.
    stores->router().setTab(Tab::Learning);
    settle();
    EXPECT_TRUE(row(root, RootView::Section::Learning)->isSelected());
    EXPECT_EQ(RootView::sectionFromRaw(QStringLiteral("Learning")), RootView::Section::Learning);
    // Section names are matched with their exact case, so "learning" gives nothing.
    EXPECT_EQ(RootView::sectionFromRaw(QStringLiteral("learning")), std::nullopt);
    // The list screens' account button presents the account sheet.
    click(root, RootView::Section::Courses);
    auto *accountButton = root.findChild<QAbstractButton *>(QStringLiteral("varnel-account-button"));
    ASSERT_NE(accountButton, nullptr);
    accountButton->click();
    settle();
    auto *sheet = root.findChild<QDialog *>(QStringLiteral("account-sheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_NE(sheet->findChild<screens::AccountView *>(), nullptr);
    sheet->close();
    // The Courses screen asked for the session restore; the stores must outlive its keyring read.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return stores->authentication().phase() != account::AuthenticationStore::Phase::restoring; }, 10000));
}

TEST_F(ShellTest, LearningOpensALibrarySubSectionWhetherOrNotTheLibraryIsShown)
{
    storeSetting(RootView::hasSeenWelcomeKey, true);
    const auto stores = makeStores();
    RootView root(*stores);
    root.resize(1100, 760);
    root.show();
    settle();

    click(root, RootView::Section::Library);
    auto *library = qobject_cast<learner::LibraryView *>(root.navigationStack()->root());
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->selectedSection(), LibrarySection::Bookmarks);
    // Moves the Library to a section that is neither its first one nor the one requested later, so
    // finding Notes below can come only from the request.
    library->setSelectedSection(LibrarySection::Files);

    // The notes tile opens the Library's notes; it is enabled once there is a note.
    test::await(stores->learning().whenLoaded());
    ASSERT_TRUE(test::await(stores->learning().saveNote(7, QStringLiteral("A note"), std::nullopt)).ok());
    click(root, RootView::Section::Learning);
    settle();
    auto *notes = root.findChild<QAbstractButton *>(QStringLiteral("learning-count-note.text"));
    ASSERT_NE(notes, nullptr);
    // A mouse click on a disabled button does nothing, so a tile that is still disabled is
    // reported here instead of as a wrong tab later.
    ASSERT_TRUE(notes->isEnabled());
    QTest::mouseClick(notes, Qt::LeftButton);
    settle();
    EXPECT_EQ(stores->router().tab(), Tab::Library);
    // The section was left and opened again, which builds a new stack, so the pointer from before
    // must not be used any more.
    library = qobject_cast<learner::LibraryView *>(root.navigationStack()->root());
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->selectedSection(), LibrarySection::Notes);
    // The request must be used up once it is followed; if it stayed, the next visit to the Library
    // would jump to the notes again.
    EXPECT_EQ(stores->router().pendingLibrarySection(), std::nullopt);

    // The same request while the Library is shown.
    stores->router().setPendingLibrarySection(LibrarySection::Details);
    // The router is already on the Library and sends no tab signal for an unchanged tab. The view
    // on screen must therefore react to the pending section itself, and the same library pointer
    // is checked to show that it was not rebuilt.
    stores->router().setTab(Tab::Library);
    settle();
    EXPECT_EQ(library->selectedSection(), LibrarySection::Details);
    EXPECT_EQ(stores->router().pendingLibrarySection(), std::nullopt);
}

TEST_F(ShellTest, TheLibraryOpensAnExactPlaceWhoseSignInComesBackToIt)
{
    storeSetting(RootView::hasSeenWelcomeKey, true);
    const auto stores = makeStores();
    // The bookmark is added before the window exists, so the Library finds it when it first builds
    // its list. The returned value supplies the id that the row's button is named after.
    const auto added
        = stores->anchoredBookmarks().addBookmark(std::nullopt, 7, learning::LearningAnchor::documentPage(3, 2),
            QStringLiteral("Linear algebra"), QStringLiteral("Worksheet"), std::nullopt);
    ASSERT_TRUE(added.ok());
    RootView root(*stores);
    root.resize(1100, 760);
    root.show();
    settle();
    // Waits until the restore has ended, so that the place is opened by a learner known to be
    // signed out and not by one whose sign-in is still being read.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return stores->authentication().phase() != account::AuthenticationStore::Phase::restoring; }, 10000));

    click(root, RootView::Section::Library);
    auto *library = qobject_cast<learner::LibraryView *>(root.navigationStack()->root());
    ASSERT_NE(library, nullptr);
    // Button names carry the id in upper case without braces, while QUuid writes lower case, so
    // the text is converted before the search.
    const QString identity = added.value().clientID.toString(QUuid::WithoutBraces).toUpper();
    auto *open = library->findChild<QAbstractButton *>(QStringLiteral("open-bookmark-") + identity);
    ASSERT_NE(open, nullptr);
    QTest::mouseClick(open, Qt::LeftButton);
    settle();
    auto *cover = qobject_cast<study::BookmarkedStudyView *>(library->presentedCover());
    ASSERT_NE(cover, nullptr);

    // Signed out: the place cannot be found, and "Sign in" presents the account sheet over it.
    QPushButton *signIn = nullptr;
    // Looking for the place takes requests that must first fail, so the button appears some time
    // after the click. It is searched for again on every poll, and it must be visible because a
    // hidden button cannot be clicked.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            signIn = cover->findChild<QPushButton *>(QStringLiteral("bookmark-sign-in"));
            return signIn && signIn->isVisible();
        },
        20000));
    QTest::mouseClick(signIn, Qt::LeftButton);
    settle();
    auto *sheet = cover->findChild<QDialog *>(QStringLiteral("account-sheet"));
    ASSERT_NE(sheet, nullptr);
    // Closing the sheet looks for the place again.
    QSignalSpy again(cover, &study::BookmarkedStudyView::stateChanged);
    sheet->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !again.isEmpty(); }, 20000));
    cover->close();
    settle();
}

TEST_F(ShellTest, TheSelectedSidebarRowReadsAtFourAndAHalfToOneInBothSchemes)
{
    // Relative luminance of a colour, from 0 for black to 1 for white. Each channel is made linear
    // before it is weighted. The contrast below is (lighter + 0.05) / (darker + 0.05), so black on
    // white gives 1.05 / 0.05 = 21 and two equal colours give 1.
    const auto luminance = [](QRgb pixel) {
        const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(qRed(pixel) / 255.0) + 0.7152 * channel(qGreen(pixel) / 255.0)
            + 0.0722 * channel(qBlue(pixel) / 255.0);
    };
    storeSetting(RootView::hasSeenWelcomeKey, true);
    const auto stores = makeStores();
    RootView root(*stores);
    root.resize(1100, 760);
    root.show();
    settle();
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        VarnelTheme::setColorScheme(scheme);
        click(root, RootView::Section::Explore);
        settle();
        QListWidgetItem *selected = row(root, RootView::Section::Explore);
        ASSERT_TRUE(selected->isSelected());
        const QRect rect = root.sidebar()->visualItemRect(selected);
        // The grabbed image starts at the row's own corner, so the pixel positions below count
        // from the row and not from the sidebar.
        const QImage image = root.sidebar()->viewport()->grab(rect).toImage();
        // The row's fill is the colour at its middle left edge (inside the rounding); the title's
        // strongest pixel against it is what the learner reads.
        const QRgb fill = image.pixel(12, image.height() / 2);
        double best = 1;
        for (int y = 0; y < image.height(); ++y) {
            // Skips the first 44 columns and the last 12, so that what is measured lies in the
            // title's part of the row and not at its ends.
            for (int x = 44; x < image.width() - 12; ++x) {
                const double a = luminance(image.pixel(x, y));
                const double b = luminance(fill);
                // Dividing the lighter by the darker value lets the same formula serve dark text
                // on a light fill and light text on a dark one. The best pixel counts because the
                // edges of letters are blended with the fill and always read weaker.
                best = std::max(best, (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05));
            }
        }
        EXPECT_GE(best, 4.5) << (scheme == ColorScheme::Dark ? "dark" : "light");
    }
    // The scheme is set for the whole process, so it is put back for the tests that follow.
    VarnelTheme::setColorScheme(ColorScheme::Light);
}

TEST_F(ShellTest, TheAppHasAnIcon)
{
    VarnelLernitsApp app;
    EXPECT_FALSE(QGuiApplication::windowIcon().isNull());
    // An icon can be non-null and still have no image that loads, so it is also drawn at 64 by 64.
    EXPECT_FALSE(QGuiApplication::windowIcon().pixmap(64, 64).isNull());
}

TEST_F(ShellTest, MenusHoldExactlyTheirItemsInOrder)
{
    storeSetting(RootView::hasSeenWelcomeKey, true);
    const auto stores = makeStores();
    MainWindow window(*stores);
    // Every menu and item has a mnemonic of its own (Alt+letter opens the menu, the letter picks
    // the item); an ampersand of outside text is shown, not read as one.
    const auto mnemonic = [](const QString &text) {
        QChar letter;
        for (qsizetype i = 0; i + 1 < text.size(); ++i) {
            if (text[i] != QLatin1Char('&'))
                continue;
            if (text[i + 1] == QLatin1Char('&')) {
                // Steps over the second ampersand of the pair; otherwise it would be read as the
                // start of a mnemonic, with the character after it as the letter.
                ++i;
                continue;
            }
            EXPECT_TRUE(letter.isNull()) << text.toStdString();
            letter = text[i + 1].toLower();
        }
        return letter;
    };
    // Gives the text as the learner sees it. The doubled ampersands are first put aside as a
    // control character, so that removing the single ones cannot touch them: "&Help && Support"
    // becomes "Help & Support".
    const auto plain = [](QString text) {
        return text.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
            .remove(QLatin1Char('&'))
            .replace(QStringLiteral("\x01"), QStringLiteral("&"));
    };
    // Letters are compared in lower case within one list of actions, so F and f count as a clash,
    // while two different menus may use the same letter. Separators have no text and are left out.
    const auto expectOwnMnemonics = [&mnemonic](const QList<QAction *> &actions) {
        QSet<QChar> seen;
        for (QAction *action : actions) {
            if (action->isSeparator())
                continue;
            const QChar letter = mnemonic(action->text());
            EXPECT_FALSE(letter.isNull()) << action->text().toStdString();
            EXPECT_FALSE(seen.contains(letter)) << action->text().toStdString();
            seen.insert(letter);
        }
    };
    QStringList menus;
    for (QAction *action : window.menuBar()->actions())
        menus << plain(action->text());
    EXPECT_EQ(menus, (QStringList {QStringLiteral("File"), QStringLiteral("Catalogue"), QStringLiteral("Help")}));
    expectOwnMnemonics(window.menuBar()->actions());
    for (const char *name : {"menu-file", "menu-catalogue", "menu-help"})
        expectOwnMnemonics(window.menuBar()->findChild<QMenu *>(QLatin1String(name))->actions());

    // Lists a menu's visible texts in order, with "---" for a separator, so one comparison covers
    // wording, order and grouping. Menus are found by object name, which does not change with
    // their wording.
    const auto items = [&window, &plain](const QString &name) {
        QStringList texts;
        for (QAction *action : window.menuBar()->findChild<QMenu *>(name)->actions())
            texts << (action->isSeparator() ? QStringLiteral("---") : plain(action->text()));
        return texts;
    };
    EXPECT_EQ(items(QStringLiteral("menu-catalogue")),
        (QStringList {
            QStringLiteral("Refresh Catalogue"), QStringLiteral("---"), QStringLiteral("Open ") + platformHostName()}));
    EXPECT_EQ(items(QStringLiteral("menu-help")),
        (QStringList {QStringLiteral("Varnel Help & Support"), QStringLiteral("Privacy Policy"),
            QStringLiteral("Built by the Varnel team")}));
    auto *refresh = window.findChild<QAction *>(QStringLiteral("action-refresh-catalogue"));
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(refresh->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    EXPECT_TRUE(refresh->isEnabled());

    // The order of the names matters, because the recorded addresses are checked by index: support
    // first, then privacy. The fixture's opener stores them, so no browser starts.
    for (const char *name : {"action-help-support", "action-privacy-policy", "action-built-by", "action-open-platform"})
        window.findChild<QAction *>(QLatin1String(name))->trigger();
    ASSERT_EQ(opened.size(), 4);
    EXPECT_EQ(opened[0].path(), QStringLiteral("/support"));
    EXPECT_EQ(opened[1].path(), QStringLiteral("/privacy"));
    for (const QUrl &url : opened)
        EXPECT_EQ(url.scheme(), QStringLiteral("https"));
}

TEST_F(ShellTest, StartupRestoresTheSessionThenScopesTheAIDataLocally)
{
    const auto stores = makeStores();
    // Starts from another account's key, so that ending on "local" shows the start-up task changed
    // it and not that it was the default.
    stores->aiServices().setAccount(QStringLiteral("someone-before"));
    // The token service name is new, so there is no saved sign-in to restore and the phase ends at
    // signedOut.
    test::await(runStartupTask(&stores->authentication(), &stores->aiServices()));
    EXPECT_EQ(stores->authentication().phase(), account::AuthenticationStore::Phase::signedOut);
    EXPECT_EQ(stores->aiServices().currentAccountKey(), QStringLiteral("local"));
    // A second run changes nothing: the restore works once per launch.
    test::await(runStartupTask(&stores->authentication(), &stores->aiServices()));
    EXPECT_EQ(stores->authentication().phase(), account::AuthenticationStore::Phase::signedOut);
}

TEST_F(ShellTest, RefreshCatalogueRefreshesCatalogueCoursesAndFeaturedInOrder)
{
    const auto stores = makeStores();
    QStringList started;
    // The signal is sent when loading starts and again when it ends. Noting only the moments when
    // isLoading() is true gives one entry per load, in the order in which the loads began.
    QObject::connect(&stores->catalog(), &catalogue::CatalogStore::isLoadingChanged, [&] {
        if (stores->catalog().isLoading())
            started << QStringLiteral("catalog");
    });
    QObject::connect(&stores->courses(), &catalogue::CourseStore::isLoadingChanged, [&] {
        if (stores->courses().isLoading())
            started << QStringLiteral("courses");
    });
    QObject::connect(&stores->featured(), &catalogue::FeaturedStore::isLoadingChanged, [&] {
        if (stores->featured().isLoading())
            started << QStringLiteral("featured");
    });
    // The wait ends when the whole refresh has finished. The requests fail against the closed
    // port, and the full list below shows that a failure in one store does not keep the next from
    // starting.
    test::await(refreshEverything(&stores->catalog(), &stores->courses(), &stores->featured()));
    EXPECT_EQ(
        started, (QStringList {QStringLiteral("catalog"), QStringLiteral("courses"), QStringLiteral("featured")}));
    // Each store reports its own failure; nothing is shown by the command.
    EXPECT_TRUE(stores->catalog().notice().has_value());
    EXPECT_TRUE(stores->courses().notice().has_value());
}

TEST_F(ShellTest, WindowsFollowTheStoredAppearanceLiveAndKeepTheirMinimumSize)
{
    storeSetting(RootView::hasSeenWelcomeKey, true);
    const auto stores = makeStores();
    MainWindow window(*stores);
    // Asks for less than the minimum on purpose; the window must open at least 960 wide all the
    // same.
    window.resize(600, 400);
    window.show();
    settle();
    EXPECT_EQ(window.minimumSize(), QSize(960, 640));
    EXPECT_GE(window.width(), 960);

    // Without portal access the desktop's own preference is not read, and the value is supplied by
    // hand, so the result does not depend on the machine running the test.
    DesktopColorScheme desktop(DesktopColorScheme::PortalAccess::None);
    desktop.applyPortalValue(QVariant::fromValue(2u));
    AppearanceController controller(&desktop, &stores->settings());
    // The window is already open when the setting changes, so the dark palette has to reach it
    // through the controller. The root view is checked as well, because a child with a palette of
    // its own would not follow its window.
    storeAppearance(stores->settings(), AppearanceSetting::Dark);
    settle();
    EXPECT_EQ(window.palette().color(QPalette::Window), VarnelTheme::color(NamedColor::VCanvas, ColorScheme::Dark));
    EXPECT_EQ(window.rootView()->palette().color(QPalette::Window),
        VarnelTheme::color(NamedColor::VCanvas, ColorScheme::Dark));
    stores->settings().setValue(appearanceSettingKey, QStringLiteral("Dark")); // wrong case: the desktop's
    settle();
    EXPECT_EQ(window.palette().color(QPalette::Window), VarnelTheme::color(NamedColor::VCanvas, ColorScheme::Light));
}

// With no browser for web addresses, "Open <host>" and the help links tell the learner instead of
// handing the address to xdg-open, which would start and show nothing.
TEST_F(ShellTest, ALinkNothingCanOpenIsToldToTheLearner)
{
    storeSetting(RootView::hasSeenWelcomeKey, true);
    QTemporaryDir desktop;
    core::WebBrowserLookupSettings lookup;
    // Starts from an empty environment, so nothing of the real desktop gets in. PATH is copied so
    // that programs can still be found, HOME is an empty folder, and the four XDG variables name
    // folders that are never created, which leaves no application entry to discover.
    lookup.environment = QProcessEnvironment();
    lookup.environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    lookup.environment.insert(QStringLiteral("HOME"), desktop.path());
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"})
        lookup.environment.insert(QString::fromLatin1(name), desktop.filePath(QString::fromLatin1(name)));
    lookup.programFolders = QStringList {desktop.path()};
    setWebBrowserLookupSettings(lookup);
    // Removes the fixture's recorder, which would accept every address and hide the case under
    // test. TearDown still restores the opener that was saved in SetUp.
    setExternalUrlOpener(nullptr); // the desktop's opener, with the check

    const auto stores = makeStores();
    MainWindow window(*stores);
    window.show();
    // The notice is searched for among the top-level widgets by its object name. Both rounds of
    // the loop use the same name, so a notice that is closed but not yet deleted must be passed
    // over, hence the check that it is visible.
    const auto shownNotice = []() -> QDialog * {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QStringLiteral("address-not-opened") && widget->isVisible())
                return qobject_cast<QDialog *>(widget);
        }
        return nullptr;
    };
    for (const char *name : {"action-open-platform", "action-help-support"}) {
        window.findChild<QAction *>(QLatin1String(name))->trigger();
        QDialog *shown = nullptr;
        // Looking for a browser may take a while, so the notice is polled for up to 15 seconds.
        // The condition also stores the dialog it finds, which saves a second search.
        ASSERT_TRUE(QTest::qWaitFor([&] { return (shown = shownNotice()) != nullptr; }, 15000)) << name;
        const QUrl address
            = QLatin1String(name) == QLatin1String("action-open-platform") ? platformHomeURL() : supportPageURL();
        auto *message = shown->findChild<InlineNotice *>(QStringLiteral("address-not-opened-message"));
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->message(),
            QStringLiteral("No web browser on this computer could open \u201C") + address.toDisplayString()
                + QStringLiteral("\u201D. Install one, such as Firefox, and try again."));
        EXPECT_EQ(message->kind(), InlineNotice::Kind::Warning);
        // Return presses the house "OK" button, which closes the notice.
        auto *ok = shown->findChild<QPushButton *>(QStringLiteral("address-not-opened-ok"));
        ASSERT_NE(ok, nullptr);
        // In a QDialog the Return key presses the default button, so the key press below works
        // only if this one is the default.
        EXPECT_TRUE(ok->isDefault());
        for (ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
            VarnelTheme::setColorScheme(scheme);
            // The theme's scheme and the application's palette are set separately. Both are
            // needed, or the picture would mix the colours of two schemes; both are put back to
            // light after the loop.
            QApplication::setPalette(VarnelTheme::palette(scheme));
            settle();
            const QString folder
                = qEnvironmentVariable("VARNEL_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/varnel-test-output"))
                + QStringLiteral("/screenshots");
            QDir().mkpath(folder);
            EXPECT_TRUE(shown->grab().save(folder + QStringLiteral("/address-not-opened-")
                + (scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light"))
                + QStringLiteral(".png")));
        }
        VarnelTheme::setColorScheme(ColorScheme::Light);
        QApplication::setPalette(VarnelTheme::palette(ColorScheme::Light));
        // Closing may delete the dialog, so it is watched through a QPointer that turns null by
        // itself. The loop allows up to 20 x 10 ms and ends early on deletion.
        const QPointer<QDialog> guard(shown);
        QTest::keyClick(shown, Qt::Key_Return);
        for (int i = 0; i < 20 && guard; ++i)
            QTest::qWait(10);
        // Deleted or just hidden both count as closed. The null check has to come first, because
        // the dialog may no longer exist.
        EXPECT_TRUE(!guard || !guard->isVisible());
    }
    EXPECT_TRUE(opened.isEmpty());
    // The lookup settings apply to the whole process, and they name a temporary folder that
    // disappears with this test.
    setWebBrowserLookupSettings(std::nullopt);
}

// The account sheet of the app removes the AI data through the shared AI services and opens the
// storage and AI connections screens.
TEST_F(ShellTest, TheAccountSheetsDestinationsComeFromTheApp)
{
    const auto stores = makeStores();
    const screens::AccountViewDestinations destinations = accountViewDestinations(*stores);
    // Each destination is a callable that may be empty, and calling an empty one would end the
    // whole run, so it is checked before use.
    ASSERT_TRUE(destinations.aiConnections);
    {
        // The caller owns the screen that a destination returns. Holding it in a unique_ptr
        // deletes it at the end of the block, while the stores it uses are still there.
        std::unique_ptr<QWidget> connections(destinations.aiConnections());
        ASSERT_TRUE(connections);
        EXPECT_EQ(connections->objectName(), QStringLiteral("ai-connections-view"));
    }
    ASSERT_TRUE(destinations.storageAndPrivacy);
    {
        std::unique_ptr<QWidget> storage(destinations.storageAndPrivacy());
        ASSERT_TRUE(storage);
        EXPECT_EQ(storage->objectName(), QStringLiteral("storage-and-privacy-view"));
    }
    ASSERT_TRUE(destinations.removeAIData);
    // The removal is run with no account set, which must also succeed.
    stores->aiServices().setAccount(std::nullopt);
    const core::Result<void, QString> removed = destinations.removeAIData();
    // The error text is read only when the check fails, because gtest evaluates the streamed part
    // just for a failure. A successful result has no error to ask for.
    EXPECT_TRUE(removed.ok()) << removed.error().toStdString();
}

// "AI Connections" on the real account sheet pushes the connections list over the app's AI
// services; "Add connection" opens the editor sheet window-modal over the account sheet, and its
// "Cancel" closes that sheet alone.
TEST_F(ShellTest, TheAccountSheetOpensTheAIConnectionsAndTheirEditor)
{
    storeSetting(RootView::hasSeenWelcomeKey, true);
    const auto stores = makeStores();
    // Moves the AI data into the test's folder. This comes before the connection is saved, or the
    // connection would be written to the place used until then.
    stores->aiServices().setRoots(
        folder.filePath(QStringLiteral("ai-support")), folder.filePath(QStringLiteral("ai-caches")));
    // The preset is dereferenced directly, so the catalogue must contain one under this id.
    ai::AIConnection saved = stores->aiServices().connections().makeConnection(
        *stores->aiServices().catalogue().preset(QStringLiteral("openai")), std::nullopt);
    saved.name = QStringLiteral("Shell connection");
    ASSERT_TRUE(stores->aiServices().connections().save(saved, std::nullopt, {}).ok());
    RootView root(*stores);
    root.resize(1100, 760);
    root.show();
    settle();
    click(root, RootView::Section::Courses);
    auto *accountButton = root.findChild<QAbstractButton *>(QStringLiteral("varnel-account-button"));
    ASSERT_NE(accountButton, nullptr);
    accountButton->click();
    settle();
    // Held as a QPointer, so that the later checks notice if the sheet is deleted along with the
    // editor.
    QPointer<QDialog> sheet = root.findChild<QDialog *>(QStringLiteral("account-sheet"));
    ASSERT_NE(sheet, nullptr);
    auto *account = sheet->findChild<screens::AccountView *>();
    ASSERT_NE(account, nullptr);
    auto *link = sheet->findChild<QAbstractButton *>(QStringLiteral("account-ai-connections-link"));
    ASSERT_NE(link, nullptr);
    link->click();
    settle();
    QWidget *top = account->navigationStack()->top();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->objectName(), QStringLiteral("ai-connections-view"));
    // The account sheet must hold the real screen, not the page that stands in when it was given
    // no destination.
    EXPECT_EQ(sheet->findChild<QWidget *>(QStringLiteral("account-destination-unavailable")), nullptr);
    auto *list = top->findChild<QAbstractItemView *>(QStringLiteral("ai-connections-list"));
    ASSERT_NE(list, nullptr);
    // The row count is checked first, since an empty model would give an invalid index and an
    // unclear failure on the name. The single row is the connection saved before the window was
    // built.
    ASSERT_EQ(list->model()->rowCount(), 1);
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), QStringLiteral("Shell connection"));

    top->findChild<QAbstractButton *>(QStringLiteral("ai-connections-add"))->click();
    settle();
    QPointer<QDialog> editor = top->findChild<QDialog *>(QStringLiteral("ai-connection-editor"));
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->windowModality(), Qt::WindowModal);
    // Window-modal blocks the windows above the dialog in its parent chain. The editor must
    // therefore belong to the account sheet, so that the sheet cannot be used while the editor is
    // open.
    EXPECT_EQ(editor->parentWidget()->window(), sheet.data());
    EXPECT_NE(editor->findChild<QWidget *>(QStringLiteral("ai-preset-openai")), nullptr);
    editor->findChild<QAbstractButton *>(QStringLiteral("ai-preset-picker-cancel"))->click();
    // The QPointer turns null once the editor is really deleted. That happens through a deferred
    // deletion, which qWaitFor runs and settle() does not.
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); }));
    EXPECT_TRUE(sheet->isVisible());
    // Same sheet and same page on top: cancelling the picker must not close or pop anything
    // beneath it.
    EXPECT_EQ(account->navigationStack()->top(), top);

    // Back returns to the account sheet.
    top->findChild<QAbstractButton *>(QStringLiteral("ai-connections-back-button"))->click();
    settle();
    EXPECT_EQ(account->navigationStack()->depth(), 1);
    sheet->close();
    // The session restore may still be running after the sheet is closed, and it uses the stores
    // that are destroyed at the end of this test.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return stores->authentication().phase() != account::AuthenticationStore::Phase::restoring; }, 10000));
}

// About sits in the File menu (Help keeps its three links) and opens the About page as a sheet
// with the house "Done"; Ctrl+1 to Ctrl+5 pick the sections in the sidebar's order.
TEST_F(ShellTest, AboutOpensAsASheetAndCtrlDigitsPickTheSections)
{
    storeSetting(RootView::hasSeenWelcomeKey, true);
    const auto stores = makeStores();
    MainWindow window(*stores);
    window.show();
    // Shortcuts reach only the active window, so the test asks for activation and waits until the
    // platform grants it.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    settle();

    auto *about = window.findChild<QAction *>(QStringLiteral("action-about"));
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(window.menuBar()->findChild<QMenu *>(QStringLiteral("menu-file"))->actions().first(), about);
    about->trigger();
    settle();
    auto *sheet = window.findChild<QDialog *>(QStringLiteral("about-varnel-sheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_NE(sheet->findChild<QWidget *>(QStringLiteral("about-varnel-page")), nullptr);
    // A second trigger raises the sheet already shown instead of stacking another.
    about->trigger();
    settle();
    EXPECT_EQ(window.findChildren<QDialog *>(QStringLiteral("about-varnel-sheet")).size(), 1);
    auto *done = sheet->findChild<QPushButton *>(QStringLiteral("about-done-button"));
    ASSERT_NE(done, nullptr);
    EXPECT_TRUE(done->isFlat());
    for (ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        VarnelTheme::setColorScheme(scheme);
        QApplication::setPalette(VarnelTheme::palette(scheme));
        settle();
        // The colour is asked for without naming a scheme, so it is the one for the scheme just
        // set. The button has to pick up each change while the sheet stays open.
        EXPECT_EQ(done->palette().color(QPalette::ButtonText), VarnelTheme::color(NamedColor::VAccentText));
        const QString folder
            = qEnvironmentVariable("VARNEL_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/varnel-test-output"))
            + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        EXPECT_TRUE(sheet->grab().save(folder + QStringLiteral("/about-sheet-")
            + (scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light"))
            + QStringLiteral(".png")));
    }
    VarnelTheme::setColorScheme(ColorScheme::Light);
    QApplication::setPalette(VarnelTheme::palette(ColorScheme::Light));
    const QPointer<QDialog> guard(sheet);
    done->click();
    // Waits for the sheet to be deleted, not merely hidden, so that it cannot take the key presses
    // that follow.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !guard; }, 5000));

    // The sheet had the focus, so the window has to become active again before its shortcuts can
    // work.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The keys are pressed out of order so that every press must change the tab. The router starts
    // at Home, where Ctrl+1 as the first key would pass even without a shortcut; it comes last,
    // when Courses is showing.
    const std::array<std::pair<Qt::Key, Tab>, 5> keys {{{Qt::Key_3, Tab::Explore}, {Qt::Key_5, Tab::Library},
        {Qt::Key_2, Tab::Learning}, {Qt::Key_4, Tab::Courses}, {Qt::Key_1, Tab::Home}}};
    for (const auto &[key, tab] : keys) {
        QTest::keyClick(&window, key, Qt::ControlModifier);
        settle();
        EXPECT_EQ(stores->router().tab(), tab) << int(key);
    }
}

// Explore in a window at its 960 x 640 minimum: the search field keeps room for its whole prompt.
TEST_F(ShellTest, ExploreAtTheMinimumWindowSizeKeepsTheWholeSearchPrompt)
{
    storeSetting(RootView::hasSeenWelcomeKey, true);
    const auto stores = makeStores();
    MainWindow window(*stores);
    window.show();
    window.resize(960, 640);
    // Goes to the section through the router, as another screen would, so no sidebar click is
    // needed.
    stores->router().setTab(Tab::Explore);
    settle();
    auto *field = window.findChild<QLineEdit *>(QStringLiteral("catalog-search-field"));
    ASSERT_NE(field, nullptr);
    for (ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        VarnelTheme::setColorScheme(scheme);
        QApplication::setPalette(VarnelTheme::palette(scheme));
        settle();
        const QString folder
            = qEnvironmentVariable("VARNEL_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/varnel-test-output"))
            + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        EXPECT_TRUE(window.grab().save(folder + QStringLiteral("/explore-in-window-minimum-")
            + (scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light"))
            + QStringLiteral(".png")));
    }
    VarnelTheme::setColorScheme(ColorScheme::Light);
    QApplication::setPalette(VarnelTheme::palette(ColorScheme::Light));
    // A line edit keeps two pixels each side of its text; less room than that elides the prompt.
    const int prompt = field->fontMetrics().horizontalAdvance(field->placeholderText());
    const QMargins margins = field->textMargins();
    // The 4 is the two pixels on each side. A prompt 300 pixels wide thus needs a contents width
    // of 304 plus both text margins; at 303 its end would be cut off.
    EXPECT_GE(field->contentsRect().width() - margins.left() - margins.right() - 4, prompt)
        << "field " << field->width() << ", prompt " << prompt;
}
