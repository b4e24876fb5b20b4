// The Storage & Privacy screen over real stores and real folders: the figures measured off the
// GUI thread, each action through its confirmation, a failing step (injected: the tests run as
// root, where file modes refuse nothing) shown in the alert with the status and the figures kept,
// the About rows from the information entries, the texts by code point, and screenshots.

#include "learner/views/StorageAndPrivacyView.h"

#include "LearningScreensFixture.h"
#include "learner/AppInformation.h"
#include "learner/ByteCountText.h"
#include "learner/StorageReportMeasurer.h"
#include "learner/views/FigureText.h"
#include "ui/views/AlertDialog.h"
#include "ui/views/ClampedText.h"

#include <QPushButton>
#include <QSignalSpy>

namespace {

using learner::StorageAndPrivacyView;
using Action = StorageAndPrivacyView::Action;

// Each test gets its own folder and stores, and the view's outer effects are replaced: links are
// collected in a list, and the AI actions touch nothing but the test folder.
class StorageAndPrivacyViewTest : public learningscreenstest::LearningScreensFixture
{
protected:
    void SetUp() override { makeLearnerStores(); }

    StorageAndPrivacyView *makeView(QVariantMap information = learner::AppInformation::buildDictionary())
    {
        StorageAndPrivacyView::Settings settings;
        settings.locations = locations();
        settings.signInHost = QStringLiteral("auth.varnel.example");
        settings.webHost = QStringLiteral("varnel.example");
        settings.information = std::move(information);
        settings.openURL = [this](const QUrl &url) { openedURLs.append(url); };
        learner::AIDataActions ai;
        // This one really deletes the folder, so that a later measurement would see it, and also
        // counts its calls to show which actions reach it.
        ai.clearCaches = [this]() -> core::Result<void, QString> {
            QDir(folder.path() + "/VarnelAI").removeRecursively();
            ++aiCacheClears;
            return {};
        };
        // These two succeed without doing anything; a test that needs them to fail replaces the
        // step in the view instead.
        ai.removeConversations = [] { return core::Result<void, QString>(); };
        ai.removeConnections = [] { return core::Result<void, QString>(); };
        auto *view = new StorageAndPrivacyView({*catalog, *featured, *offline, *downloads, *learningStore, *positions,
                                                   *bookmarks, session.store.operator*()},
            ai, settings);
        inWindow(view, QSize(760, 1900));
        return view;
    }

    // The number is the total published since the view was made, not the number still to come: 1
    // waits for the first measurement, and before + 1 for one more. Measuring runs off the GUI
    // thread, so the count is polled, and settle then lets the labels take up the figures. A
    // failed ASSERT leaves this helper but not the test that called it.
    static void waitMeasured(StorageAndPrivacyView *view, int published)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->measurer().publishedCount() >= published; }, 20000));
        settle();
    }

    static QString figure(StorageAndPrivacyView *view, const QString &identifier)
    {
        auto *text = view->findChild<learner::FigureText *>(identifier);
        // A missing label gives a text that no figure can equal, so the comparison fails with a
        // readable message instead of a crash.
        return text ? text->text() : QStringLiteral("<missing>");
    }

    // Requests the action, checks its dialog and confirms it; waits for the outcome.
    static bool confirm(StorageAndPrivacyView *view, Action action)
    {
        // The spy has to exist before the request, or an early finish would be missed and the wait
        // below would run to its end.
        QSignalSpy finished(view, &StorageAndPrivacyView::actionFinished);
        view->request(action);
        ui::AlertDialog *dialog = view->openDialog();
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return false;
        EXPECT_EQ(view->confirming(), action);
        EXPECT_EQ(dialog->title(), StorageAndPrivacyView::confirmationText(action).title);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        // The action may finish later than the click, so its signal is awaited. The signal is sent
        // for failures too, and its second argument becomes the result.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 10000));
        settle();
        return !finished.isEmpty() && finished.first().at(1).toBool();
    }

    QList<QUrl> openedURLs;
    int aiCacheClears = 0;
};

// Measures an empty device first and then one with files, to show that zero has a text of its own
// and that the delete button follows the measured bytes.
TEST_F(StorageAndPrivacyViewTest, FiguresAreZeroUntilMeasuredThenShowTheFolders)
{
    StorageAndPrivacyView *view = makeView();
    // On a device without data every figure and the total are a digit with a unit.
    waitMeasured(view, 1);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(figure(view, QStringLiteral("storage-row-%1-figure").arg(row)), QStringLiteral("0 bytes"));
    EXPECT_EQ(figure(view, QStringLiteral("storage-total-figure")), QStringLiteral("0 bytes"));
    // With nothing measured there is nothing to delete, so the button is off.
    EXPECT_FALSE(view->findChild<QPushButton *>(QStringLiteral("storage-delete-downloads"))->isEnabled());

    writeBytes(folder.path() + "/data/VarnelLearning/learning.json", 150000);
    writeBytes(folder.path() + "/data/VarnelOffline/Components/Files/deck.pdf", 2400000);
    writeBytes(folder.path() + "/data/VarnelAI/local/connections.json", 9000);
    // The files were written behind the view's back and nothing announces them, so the new
    // measurement has to be asked for.
    view->measurer().remeasure();
    waitMeasured(view, 2);
    // The expectation comes from measuring the same folders and not from adding up 150000, 2400000
    // and 9000, so this test does not depend on how the bytes are counted.
    const learner::LocalStorageReport expected = learner::LocalStorageReport::measure(locations());
    EXPECT_EQ(view->report(), expected);
    EXPECT_EQ(figure(view, QStringLiteral("storage-row-0-figure")), learner::byteCountText(expected.learningBytes));
    EXPECT_EQ(figure(view, QStringLiteral("storage-row-1-figure")), learner::byteCountText(expected.downloadBytes));
    EXPECT_EQ(figure(view, QStringLiteral("storage-total-figure")), learner::byteCountText(expected.total()));
    // Files without a record still take space: the button is enabled by the measured bytes.
    EXPECT_TRUE(view->findChild<QPushButton *>(QStringLiteral("storage-delete-downloads"))->isEnabled());
    saveScreenshots(window.get(), QStringLiteral("storage-and-privacy"));
}

TEST_F(StorageAndPrivacyViewTest, DeletingDownloadsRemovesTheFoldersSetsTheStatusAndMeasuresAgain)
{
    writeBytes(folder.path() + "/data/VarnelOffline/Components/Files/deck.pdf", 50000);
    // This file lies beside the Components folder. It stands for the saved details, which the same
    // action has to remove.
    writeBytes(folder.path() + "/data/VarnelOffline/7-cover", 8000);
    StorageAndPrivacyView *view = makeView();
    waitMeasured(view, 1);
    EXPECT_GT(view->report().downloadBytes, 0);
    // The count is taken before the action, so that the wait below is for the measurement which
    // follows the deletion and not for an earlier one.
    const int before = view->measurer().publishedCount();
    ASSERT_TRUE(confirm(view, Action::DeleteDownloadedFiles));
    EXPECT_EQ(view->status(), QStringLiteral("Downloaded files deleted."));
    EXPECT_TRUE(view->findChild<QWidget *>(QStringLiteral("storage-status"))->isVisible());
    waitMeasured(view, before + 1);
    EXPECT_EQ(view->report().downloadBytes, 0);
    EXPECT_EQ(view->report().savedDetailBytes, 0);
    // The whole folder goes, not just the files in it.
    EXPECT_FALSE(QFileInfo::exists(folder.path() + "/data/VarnelOffline"));
    EXPECT_FALSE(view->findChild<QPushButton *>(QStringLiteral("storage-delete-downloads"))->isEnabled());

    // A second success replaces the status.
    ASSERT_TRUE(confirm(view, Action::ClearCachedCatalogue));
    EXPECT_EQ(view->status(), QStringLiteral("Cached catalogue cleared."));
    // Over the two actions together the AI cache is cleared exactly once.
    EXPECT_EQ(aiCacheClears, 1);
}

// A success comes first, so that there are a status and figures to lose. Then a step is made to
// fail, and the status, the figures and the file must all be as they were.
TEST_F(StorageAndPrivacyViewTest, AFailedStepShowsTheAlertAndKeepsStatusAndFigures)
{
    writeBytes(folder.path() + "/data/VarnelLearning/learning.json", 4000);
    StorageAndPrivacyView *view = makeView();
    waitMeasured(view, 1);
    ASSERT_TRUE(confirm(view, Action::ResetSignIn));
    EXPECT_EQ(view->status(), QStringLiteral("Sign-in data cleared. You can sign in again from Account."));
    // The successful reset caused the second measurement. Waiting for it here keeps it from
    // arriving later and being taken for one caused by the failure.
    waitMeasured(view, 2);
    const learner::LocalStorageReport figures = view->report();
    const int published = view->measurer().publishedCount();

    bool laterStepRan = false;
    // The view's steps can be replaced one at a time; the rest of the action runs as usual, with
    // its dialog and its alert.
    view->steps().resetBookmarks = [] {
        return learner::StorageActions::ready(core::fail(QStringLiteral("The bookmarks file could not be deleted.")));
    };
    // Deleting the learning data resets the bookmarks before the learning records. The flag shows
    // that the first failure ends the sequence, so the later data is left alone.
    view->steps().resetLearning = [&laterStepRan] {
        laterStepRan = true;
        return learner::StorageActions::ready({});
    };
    EXPECT_FALSE(confirm(view, Action::DeleteLearningData));
    EXPECT_FALSE(laterStepRan);
    EXPECT_EQ(view->errorMessage(), QStringLiteral("The bookmarks file could not be deleted."));
    ui::AlertDialog *alert = view->openDialog();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->objectName(), QStringLiteral("storage-error-alert"));
    EXPECT_EQ(alert->title(), QStringLiteral("Couldn\u2019t finish"));
    EXPECT_EQ(alert->message(), QStringLiteral("The bookmarks file could not be deleted."));
    EXPECT_EQ(view->status(), QStringLiteral("Sign-in data cleared. You can sign in again from Account."));
    // A longer settle gives an unwanted measurement time to appear; without it the unchanged count
    // would prove little.
    settle(20);
    EXPECT_EQ(view->measurer().publishedCount(), published);
    EXPECT_EQ(view->report(), figures);
    EXPECT_TRUE(QFileInfo::exists(folder.path() + "/data/VarnelLearning/learning.json"));
    // Closing the alert also clears the stored error, so the message does not outlast its dialog.
    QTest::mouseClick(alert->dismissButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(view->errorMessage(), std::nullopt);

    // Removing AI connections measures again even when it fails.
    view->steps().removeAIConnections = [] {
        return learner::StorageActions::ready(
            core::fail(QStringLiteral("The device\u2019s secure store refused the key (error 5).")));
    };
    EXPECT_FALSE(confirm(view, Action::RemoveAIConnections));
    // The count was still at published after the failure above, so one more can come only from
    // this action. Some connections may be gone before the step fails, and the old figures could
    // then be wrong.
    waitMeasured(view, published + 1);
}

// Two opposite paths: an action that cannot be undone stops at its dialog and leaves no trace when
// cancelled, while clearing the AI cache runs straight from the button.
TEST_F(StorageAndPrivacyViewTest, CancelChangesNothingAndTheAICacheNeedsNoDialog)
{
    writeBytes(folder.path() + "/data/VarnelLearning/learning.json", 4000);
    StorageAndPrivacyView *view = makeView();
    waitMeasured(view, 1);
    view->request(Action::DeleteLearningData);
    ui::AlertDialog *dialog = view->openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->message(),
        QStringLiteral("This app stores your notes, drawings, bookmarks, and resume positions only on this device. "
                       "Deleting them here cannot be undone and there is no copy on the server to restore from."));
    QTest::mouseClick(dialog->dismissButton(), Qt::LeftButton);
    settle();
    // Dismissing has to clear the action that was waiting, or a later confirmation could be taken
    // for it.
    EXPECT_EQ(view->confirming(), std::nullopt);
    EXPECT_EQ(view->status(), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(folder.path() + "/data/VarnelLearning/learning.json"));

    // One spy covers both clicks, so its size goes from 1 to 2. The second click shows that the
    // button works again after the first run.
    QSignalSpy finished(view, &StorageAndPrivacyView::actionFinished);
    QTest::mouseClick(view->findChild<QPushButton *>(QStringLiteral("storage-clear-ai-cache")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 1; }, 10000));
    EXPECT_EQ(view->openDialog(), nullptr);
    EXPECT_EQ(view->status(), QStringLiteral("AI source cache cleared."));
    QTest::mouseClick(view->findChild<QPushButton *>(QStringLiteral("storage-clear-ai-cache")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 2; }, 10000));
    EXPECT_EQ(aiCacheClears, 2);
}

// The information entries decide which links exist, so the view is built anew for each set of
// them. The texts that depend on hosts and on the phase are then checked, partly through static
// functions that need no view.
TEST_F(StorageAndPrivacyViewTest, AboutShowsOnlyHttpsLinksAndTheSignInLineFollowsThePhase)
{
    struct Case
    {
        QVariantMap information;
        bool privacy;
        bool support;
    };
    // No entries give no links. In the second case the help address is https and appears, while
    // the privacy address is plain http and is left out. The build's own entries give both.
    const QList<Case> cases {
        {{}, false, false},
        {{{learner::AppInformation::supportURLKey, QStringLiteral("https://varnel.example/help")},
             {learner::AppInformation::privacyPolicyURLKey, QStringLiteral("http://varnel.example/privacy")}},
            false, true},
        {learner::AppInformation::buildDictionary(), true, true},
    };
    for (const Case &item : cases) {
        StorageAndPrivacyView *view = makeView(item.information);
        EXPECT_EQ(view->findChild<QWidget *>(QStringLiteral("about-privacy-policy")) != nullptr, item.privacy);
        EXPECT_EQ(view->findChild<QWidget *>(QStringLiteral("about-support")) != nullptr, item.support);
        ASSERT_NE(view->findChild<QWidget *>(QStringLiteral("about-version")), nullptr);
        if (item.support) {
            // A click ends in the openURL function from the settings, which notes the address in
            // openedURLs instead of starting a browser.
            QTest::mouseClick(view->findChild<QPushButton *>(QStringLiteral("about-support")), Qt::LeftButton);
            ASSERT_FALSE(openedURLs.isEmpty());
            EXPECT_EQ(openedURLs.last().scheme(), QStringLiteral("https"));
        }
    }
    // Without entries the version and the build number are each replaced by a dash, and the row
    // itself stays.
    StorageAndPrivacyView *view = makeView({});
    EXPECT_EQ(view->findChild<learner::FigureText *>(QStringLiteral("about-version-text"))->text(),
        QStringLiteral("\u2014 (\u2014)"));
    auto *status = view->findChild<ui::ClampedText *>(QStringLiteral("storage-sign-in-status"));
    EXPECT_EQ(status->text(), QStringLiteral("Not signed in on this device."));
    // The fixture's session is signed out, so the signed-in wording is asked of the static
    // function with the phase passed in.
    EXPECT_EQ(StorageAndPrivacyView::signInStatusText(true, QStringLiteral("auth.varnel.example")),
        QStringLiteral("Signed in. Signing out from Account also ends the session on auth.varnel.example."));
    const auto rows
        = StorageAndPrivacyView::privacyRows(QStringLiteral("auth.varnel.example"), QStringLiteral("varnel.example"));
    ASSERT_EQ(rows.size(), 5);
    // The dash is given by its code point, so that a hyphen or a shorter dash in the text would
    // not pass for it.
    EXPECT_TRUE(rows[0].detail.contains(QStringLiteral(" \u2014 unless")));
    // The two hosts play different parts: passwords are entered on the sign-in host, while tokens
    // and requests go to the web host. Swapping the arguments would fail in this row and in the
    // next.
    EXPECT_EQ(rows[1].title, QStringLiteral("Sign-in happens on auth.varnel.example."));
    EXPECT_EQ(rows[1].detail,
        QStringLiteral("Your password is never entered in this app. Tokens are held in the system keyring and sent "
                       "only to varnel.example."));
    EXPECT_EQ(rows[2].title, QStringLiteral("Varnel requests go to varnel.example only."));
}

} // namespace
