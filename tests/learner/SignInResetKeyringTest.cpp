// "Reset Sign-in Data" over the real secure store (the test session's GNOME Keyring): the stored
// token set is deleted through the session's own reset and the screen follows the phase; a token
// deletion that the store refuses is shown in the alert instead of reported as done.

#include "LearningScreensFixture.h"
#include "account/KeychainTokenStore.h"
#include "learner/views/StorageAndPrivacyView.h"
#include "ui/views/AlertDialog.h"
#include "ui/views/ClampedText.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QUuid>

namespace {

using learner::StorageAndPrivacyView;

// A token store whose deletion the secure store refuses.
class RefusingTokenStore : public apptest::MemoryTokenStore
{
public:
    // The failure is returned without touching the set held by the base class, so to the session
    // the tokens are still stored after the attempt.
    QCoro::Task<core::Result<void, account::AccountError>> remove() override
    {
        co_return core::fail(account::AccountError(account::KeychainTokenStoreError::unexpectedStatus(5)));
    }
};

// The session is a real one over a local HTTPS server. The token store is handed in by each test,
// so the same screen runs once over the keyring and once over a store that refuses.
class SignInResetKeyringTest : public learningscreenstest::LearningScreensFixture
{
protected:
    void SetUp() override
    {
        // The stores have to exist before makeView, which dereferences each of them.
        makeLearnerStores();
        platform.get("/api/v1/me",
            platform.status(200, R"({"data":{"id":"learner-1","name":"Dav Direreru","email":"dav@varnel.example"}})",
                {}, "application/json"));
        // Empty lists are valid answers, so a signed-in learner without any courses is what the
        // server describes.
        for (const char *path : {"/api/v1/mycourses", "/api/v1/me/lernits", "/api/v1/me/courses"})
            platform.get(path, platform.status(200, "[]", {}, "application/json"));
        // The server's certificate is issued by the test's own authority. Without this the client
        // would refuse the connection.
        platformHttp.addTrustedAuthorities(platform.authorities());
    }

    // The session takes over the token store, so a test that needs to prepare the store must do so
    // before the call.
    std::unique_ptr<account::AuthenticationStore> makeSession(std::unique_ptr<account::OAuthTokenPersisting> tokens)
    {
        auto web = std::make_unique<account::VarnelWebAuthenticationSession>(std::make_unique<apptest::NoBrowser>());
        auto store = std::make_unique<account::AuthenticationStore>(std::move(tokens),
            account::VarnelOAuthHTTPClient(account::OAuthConfiguration::standard(), &platformHttp),
            account::AuthenticatedAPIClient(platform.url(QStringLiteral("/api/v1")), &platformHttp), std::move(web));
        // Waiting for the restore means that the phase already reflects the stored tokens when the
        // session is returned.
        test::await(store->restoreSession());
        return store;
    }

    static account::OAuthTokenSet tokenSet()
    {
        account::OAuthTokenSet set;
        set.accessToken = QStringLiteral("access");
        set.tokenType = QStringLiteral("Bearer");
        // Ten minutes ahead keeps the token valid for the whole test. The set has no refresh
        // token, so an expired one could not be renewed.
        set.expiresAt = QDateTime::currentDateTimeUtc().addSecs(600);
        return set;
    }

    StorageAndPrivacyView *makeView(account::AuthenticationStore &session)
    {
        StorageAndPrivacyView::Settings settings;
        settings.locations = locations();
        settings.signInHost = QStringLiteral("auth.varnel.example");
        settings.webHost = QStringLiteral("varnel.example");
        auto *view = new StorageAndPrivacyView(
            {*catalog, *featured, *offline, *downloads, *learningStore, *positions, *bookmarks, session}, {}, settings);
        inWindow(view, QSize(760, 1200));
        return view;
    }

    // Clicks the reset button, confirms, and returns the success flag of actionFinished. False
    // also stands for a missing dialog or a wait that ran out, but those two record a failure of
    // their own, so a caller that expects false cannot pass because of them.
    static bool confirmReset(StorageAndPrivacyView *view)
    {
        // The spy is set up before the click, so that an action which finishes quickly is still
        // counted.
        QSignalSpy finished(view, &StorageAndPrivacyView::actionFinished);
        QTest::mouseClick(view->findChild<QPushButton *>(QStringLiteral("storage-reset-sign-in")), Qt::LeftButton);
        ui::AlertDialog *dialog = view->openDialog();
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return false;
        EXPECT_EQ(dialog->title(), QStringLiteral("Reset sign-in data?"));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 15000));
        // The signal's second argument tells whether the action succeeded.
        return !finished.isEmpty() && finished.first().at(1).toBool();
    }

    test::HttpsTestServer platform;
    core::HttpClient platformHttp;
};

TEST_F(SignInResetKeyringTest, TheResetDeletesTheStoredTokensAndTheTextFollowsThePhase)
{
    // A fresh service name for every run keeps the entries apart from those of other runs and of
    // the app itself.
    const QString service = QStringLiteral("example.varnel.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        account::KeychainTokenStore writer(service, QStringLiteral("varnel"));
        const auto saved = test::await(writer.save(tokenSet()));
        // Without a secure store the test cannot say anything, so it is skipped on a developer's
        // machine. On CI it fails instead, because a skip there would hide that the check no
        // longer runs.
        if (!saved.ok()) {
            if (qEnvironmentVariable("CI") == QStringLiteral("true"))
                FAIL() << "the secure store is missing: " << saved.error().message().toStdString();
            GTEST_SKIP() << "no secure store: " << saved.error().message().toStdString();
        }
    }
    // This is a second store object with the same service and account, so the tokens it finds must
    // have come through the keyring and not from the writer's memory.
    std::unique_ptr<account::AuthenticationStore> session
        = makeSession(std::make_unique<account::KeychainTokenStore>(service, QStringLiteral("varnel")));
    ASSERT_EQ(session->phase(), account::AuthenticationStore::Phase::signedIn);
    StorageAndPrivacyView *view = makeView(*session);
    auto *status = view->findChild<ui::ClampedText *>(QStringLiteral("storage-sign-in-status"));
    EXPECT_EQ(status->text(),
        QStringLiteral("Signed in. Signing out from Account also ends the session on auth.varnel.example."));

    ASSERT_TRUE(confirmReset(view));
    EXPECT_EQ(view->status(), QStringLiteral("Sign-in data cleared. You can sign in again from Account."));
    EXPECT_EQ(session->phase(), account::AuthenticationStore::Phase::signedOut);
    EXPECT_EQ(status->text(), QStringLiteral("Not signed in on this device."));
    // A new reader asks the keyring itself, so nothing that the session's own store might remember
    // can affect the answer.
    account::KeychainTokenStore reader(service, QStringLiteral("varnel"));
    const auto left = test::await(reader.load());
    // Success without a value means that the entry is gone. A failed read would not prove that, so
    // it is ruled out first.
    ASSERT_TRUE(left.ok());
    EXPECT_FALSE(left.value().has_value());
    // The once-per-launch restore does not bring the session back.
    test::await(session->restoreSession());
    EXPECT_EQ(session->phase(), account::AuthenticationStore::Phase::signedOut);
}

TEST_F(SignInResetKeyringTest, ARefusedTokenDeletionIsShownNotReportedAsDone)
{
    auto refusing = std::make_unique<RefusingTokenStore>();
    // The set is filled in while the test still holds the pointer; after the move the session owns
    // the store.
    refusing->stored = tokenSet();
    std::unique_ptr<account::AuthenticationStore> session = makeSession(std::move(refusing));
    StorageAndPrivacyView *view = makeView(*session);
    EXPECT_FALSE(confirmReset(view));
    // The line that reports the cleared data must not appear, not even next to the alert.
    EXPECT_EQ(view->status(), std::nullopt);
    // The confirmation has closed by now, so the dialog that is open is the alert with the error.
    ASSERT_NE(view->openDialog(), nullptr);
    EXPECT_EQ(view->openDialog()->title(), QStringLiteral("Couldn\u2019t finish"));
    // The expected text is built from the same error that the store returned, so the check covers
    // the passing on of the message and not its wording.
    EXPECT_EQ(view->errorMessage(),
        account::AccountError(account::KeychainTokenStoreError::unexpectedStatus(5)).message());
    // The session itself is reset all the same: nobody stays signed in on the screen.
    EXPECT_EQ(session->phase(), account::AuthenticationStore::Phase::signedOut);
}

} // namespace
