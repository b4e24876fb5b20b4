// The account sheet over the real session store: every phase, the problem panels, the enrolment
// count, the appearance picker, the reset and sign-out confirmations, the removal of the AI data
// (its failure shown to the learner), and screenshots in light and dark under
// $VARNEL_TEST_OUTPUT/screenshots.

#include "screens/AccountView.h"

#include "account/AccountError.h"
#include "ai/services/AIServices.h"
#include "app/SessionFixture.h"
#include "core/HttpClient.h"
#include "core/TransportErrorText.h"
#include "screens/WelcomeView.h"
#include "support/Await.h"
#include "support/Contrast.h"
#include "ui/AppSettings.h"
#include "ui/AppearanceSetting.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ClampedText.h"
#include "ui/views/DestructiveTextButton.h"
#include "ui/views/NavigationStack.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace account;
using apptest::Session;
using apptest::SessionFixture;
using screens::AccountView;
using screens::AccountViewDestinations;
using Phase = AuthenticationStore::Phase;

namespace {

// Creates the folder as well as naming it, because QImage::save does not make missing folders.
// Without VARNEL_TEST_OUTPUT the pictures go under the system's temporary folder.
QString outputFolder()
{
    const QString root
        = qEnvironmentVariable("VARNEL_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/varnel-test-output"));
    const QString folder = root + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

// Sets the theme and the application palette together, as widgets may take colours from either.
// Both outlive the test, so a test that goes dark puts light back at its end.
void applyScheme(ui::ColorScheme scheme)
{
    ui::VarnelTheme::setColorScheme(scheme);
    QApplication::setPalette(ui::VarnelTheme::palette(scheme));
}

// Several rounds, because handling one event can post another, such as a layout request after a
// changed text.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Takes two pictures, so "signed-in" gives account-signed-in-light.png and
// account-signed-in-dark.png. It leaves the view shown at 560 by 980 and the scheme light, so a
// test that needs another size has to set it after this call.
void shoot(QWidget *view, const QString &name)
{
    for (const ui::ColorScheme scheme : {ui::ColorScheme::Light, ui::ColorScheme::Dark}) {
        applyScheme(scheme);
        view->resize(560, 980);
        view->show();
        settle();
        const QString path = outputFolder() + QStringLiteral("/account-") + name
            + (scheme == ui::ColorScheme::Dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
        EXPECT_TRUE(view->grab().toImage().save(path)) << path.toStdString();
    }
    applyScheme(ui::ColorScheme::Light);
}

// Searches by object name and type at any depth, so a renamed widget is reported here with the
// name that was looked for.
template <class T> T *child(QWidget *view, const char *name)
{
    T *found = view->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// A widget that does not exist counts as not shown, so a panel built on demand can be checked too.
// isVisible needs the window and all parents to be shown, so tests call show() on the view first.
bool shown(QWidget *view, const char *name)
{
    QWidget *widget = view->findChild<QWidget *>(QString::fromLatin1(name));
    return widget && widget->isVisibleTo(view) && widget->window()->isVisible() && widget->isVisible();
}

// The stack shows one page at a time, and that page's object name tells the state of the sheet,
// such as "sign-in-card" or "account-card".
QString currentBlock(AccountView &view)
{
    return view.findChild<QStackedWidget *>(QStringLiteral("account-block"))->currentWidget()->objectName();
}

} // namespace

TEST(AccountView, EnrolmentTexts)
{
    // Of the counts checked, 1 alone takes the singular; 0 is plural like 12.
    EXPECT_EQ(screens::AccountView::enrolmentText(0), QStringLiteral("0 enrolled Lernits"));
    EXPECT_EQ(screens::AccountView::enrolmentText(1), QStringLiteral("1 enrolled Lernit"));
    EXPECT_EQ(screens::AccountView::enrolmentText(12), QStringLiteral("12 enrolled Lernits"));
    EXPECT_EQ(screens::AccountView::securityNote(QStringLiteral("auth.varnel.example")),
        QStringLiteral("Secure OAuth 2.0 sign-in with PKCE. Your password is entered only on auth.varnel.example and "
                       "is never visible to this app."));
}

TEST(AccountView, RestoringThenSignedOutWithItsProblemPanel)
{
    SessionFixture session(Session::SignedOut);
    ui::AppSettings settings;
    // The view gets plain pointers to the store and the settings, so both are declared before it
    // and are destroyed after it.
    AccountView view(session.store.get(), &settings);
    view.show();
    settle();
    EXPECT_EQ(currentBlock(view), QStringLiteral("sign-in-card"));
    EXPECT_FALSE(shown(&view, "sign-in-problem"));

    const QString message = QStringLiteral("Varnel returned HTTP 503. “Back soon”");
    session.store->setErrorMessage(message);
    settle();
    EXPECT_TRUE(shown(&view, "sign-in-problem"));
    auto *label = child<QLabel>(&view, "sign-in-error-message");
    EXPECT_EQ(label->text(), message);
    // Plain text matters because a server's words can end up in the message: by default a QLabel
    // guesses the format and could render tags in it as markup.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);
    shoot(&view, QStringLiteral("signed-out-problem"));

    child<QPushButton>(&view, "sign-in-error-dismiss")->click();
    // Dismissing empties the store's message instead of just hiding the panel, so nothing is left
    // to show again.
    EXPECT_FALSE(session.store->errorMessage().has_value());
    EXPECT_FALSE(shown(&view, "sign-in-problem"));

    // The message is set again so that the reset button has something to clear; the phase was
    // signed out already and has to stay so.
    session.store->setErrorMessage(message);
    child<QPushButton>(&view, "varnel-reset-sign-in-button")->click();
    EXPECT_EQ(session.store->phase(), Phase::signedOut);
    EXPECT_FALSE(session.store->errorMessage().has_value());
    EXPECT_FALSE(shown(&view, "sign-in-problem"));
}

TEST(AccountView, SigningInShowsProgressWithCancel)
{
    SessionFixture session(Session::SignedOut);
    ui::AppSettings settings;
    AccountView view(session.store.get(), &settings);
    view.show();
    settle();
    child<QPushButton>(&view, "varnel-sign-in-button")->click();
    settle();
    EXPECT_EQ(session.store->phase(), Phase::signingIn);
    EXPECT_EQ(currentBlock(view), QStringLiteral("account-signing-in"));
    // The appearance card and the rows stay usable meanwhile.
    EXPECT_TRUE(shown(&view, "appearance-card"));
    EXPECT_TRUE(child<QPushButton>(&view, "account-about-link")->isEnabled());
    shoot(&view, QStringLiteral("signing-in"));
    child<QPushButton>(&view, "account-cancel-sign-in")->click();
    // The end of a cancelled sign-in may need the event loop, so the phase is polled instead of
    // read once.
    QTRY_COMPARE(session.store->phase(), Phase::signedOut);
    // A cancel by the learner is not a failure and leaves no message behind.
    EXPECT_FALSE(session.store->errorMessage().has_value());
}

TEST(AccountView, SignedInCardWithCountNotSavedPanelAndAlert)
{
    SessionFixture session(Session::SignedIn);
    ASSERT_EQ(session.store->phase(), Phase::signedIn);
    ui::AppSettings settings;
    AccountView view(session.store.get(), &settings);
    view.show();
    settle();
    EXPECT_EQ(currentBlock(view), QStringLiteral("account-card"));
    EXPECT_EQ(child<ui::ClampedText>(&view, "account-name")->text(), QStringLiteral("Dav Direreru"));
    EXPECT_EQ(child<QLabel>(&view, "account-avatar")->text(), QStringLiteral("DD"));
    EXPECT_EQ(child<QLabel>(&view, "account-email")->text(), QStringLiteral("dav@varnel.example"));
    EXPECT_EQ(child<ui::ClampedText>(&view, "account-enrolment-count")->text(), QStringLiteral("0 enrolled Lernits"));
    EXPECT_FALSE(shown(&view, "session-not-saved"));
    shoot(&view, QStringLiteral("signed-in"));

    // Twelve ids make the count. The card's text is read right after applyEnrolments, with no
    // events processed in between, so the view must update within that call.
    AccountEnrolments twelve;
    QSet<qint64> ids;
    for (qint64 id = 1; id <= 12; ++id)
        ids.insert(id);
    twelve.applyEnrolledIDs(ids);
    session.store->applyEnrolments(twelve);
    EXPECT_EQ(child<ui::ClampedText>(&view, "account-enrolment-count")->text(), QStringLiteral("12 enrolled Lernits"));

    // While signed in, a problem appears as an alert, not in the panel of the sign-in card, which
    // is not the current block in this phase. OK clears the same store message that the panel's
    // dismiss button does.
    session.store->setErrorMessage(QStringLiteral("Varnel returned an invalid response."));
    settle();
    EXPECT_TRUE(shown(&view, "sign-in-problem-alert"));
    shoot(&view, QStringLiteral("signed-in-problem"));
    child<QPushButton>(&view, "sign-in-problem-ok")->click();
    EXPECT_FALSE(session.store->errorMessage().has_value());
    EXPECT_FALSE(shown(&view, "sign-in-problem-alert"));
}

TEST(AccountView, SignOutConfirmationAndCancel)
{
    SessionFixture session(Session::SignedIn);
    ui::AppSettings settings;
    AccountView view(session.store.get(), &settings);
    view.show();
    settle();
    child<QPushButton>(&view, "account-sign-out-button")->click();
    settle();
    EXPECT_TRUE(view.isSignOutConfirmationShown());
    // Both sign-out choices read as destructive, not as the sheet's primary action.
    for (const char *name : {"sign-out-confirm-button", "sign-out-remove-ai-data-button"})
        EXPECT_NE(qobject_cast<ui::DestructiveTextButton *>(child<QPushButton>(&view, name)), nullptr) << name;
    shoot(&view, QStringLiteral("sign-out-confirmation"));
    child<QPushButton>(&view, "sign-out-cancel-button")->click();

    // On a sheet too short for the whole card the confirmation's buttons scroll into view.
    view.resize(560, 520);
    settle();
    child<QPushButton>(&view, "account-sign-out-button")->click();
    settle();
    auto *scroll = view.findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    const QRect viewport = scroll->viewport()->rect();
    for (const char *name : {"sign-out-confirm-button", "sign-out-remove-ai-data-button", "sign-out-cancel-button"}) {
        auto *button = child<QPushButton>(&view, name);
        // The button's place in viewport coordinates, which has to lie inside entirely. The test
        // does no scrolling itself, so the sheet must have brought the confirmation into view when
        // it opened.
        const QRect place(button->mapTo(scroll->viewport(), QPoint(0, 0)), button->size());
        EXPECT_TRUE(viewport.contains(place)) << name;
    }
    EXPECT_TRUE(view.grab().toImage().save(outputFolder() + QStringLiteral("/account-sign-out-short-sheet.png")));
    child<QPushButton>(&view, "sign-out-cancel-button")->click();
    EXPECT_FALSE(view.isSignOutConfirmationShown());
    EXPECT_EQ(session.store->phase(), Phase::signedIn);

    child<QPushButton>(&view, "account-sign-out-button")->click();
    child<QPushButton>(&view, "sign-out-confirm-button")->click();
    // Signed out here at once, before the sign-in service hears of it.
    EXPECT_EQ(session.store->phase(), Phase::signedOut);
    settle();
    EXPECT_EQ(currentBlock(view), QStringLiteral("sign-in-card"));
}

TEST(AccountView, SignOutRemovingAIDataRemovesTheAccountsDataAndShowsAFailure)
{
    QTemporaryDir roots;
    ai::AIServices services(ai::AIServices::standardParts());
    // Both roots lie in the temporary folder, so the removal works on folders made for this test.
    // The account is set before its directory is asked for, because that directory belongs to the
    // current account.
    services.setRoots(roots.filePath(QStringLiteral("support")), roots.filePath(QStringLiteral("caches")));
    services.setAccount(QStringLiteral("learner-1"));
    const QDir account(services.currentAccountDirectory());
    // Puts something there to remove: without these folders the checks for absence would pass even
    // if nothing was deleted.
    ASSERT_TRUE(QDir().mkpath(account.filePath(QStringLiteral("conversations"))));
    ASSERT_TRUE(QDir().mkpath(roots.filePath(QStringLiteral("caches/extraction"))));

    SessionFixture session(Session::SignedIn);
    ui::AppSettings settings;
    // The third destination is the removal that the view runs. It holds `services` by reference,
    // so `services` has to be declared before the view and thereby outlive it.
    AccountView view(session.store.get(), &settings,
        AccountViewDestinations {{}, {}, [&services] { return services.removeCurrentAccountAIData(); }});
    view.show();
    settle();
    view.signOutRemovingAIData();
    EXPECT_FALSE(QFileInfo::exists(account.filePath(QStringLiteral("conversations"))));
    // The whole cache root has to go, not just the "extraction" folder made in it.
    EXPECT_FALSE(QFileInfo::exists(roots.filePath(QStringLiteral("caches"))));
    EXPECT_FALSE(shown(&view, "ai-data-removal-problem"));
    EXPECT_EQ(session.store->phase(), Phase::signedOut);

    // A removal that fails is shown, and the sign-out still happens.
    SessionFixture second(Session::SignedIn);
    // This removal fails at once without touching data, and its text must reach the learner
    // unchanged.
    AccountView failing(second.store.get(), &settings,
        AccountViewDestinations {{}, {}, [] {
                                     return core::Result<void, QString>(
                                         core::fail(QStringLiteral("Your AI connections could not be removed.")));
                                 }});
    failing.show();
    settle();
    failing.signOutRemovingAIData();
    settle();
    EXPECT_TRUE(shown(&failing, "ai-data-removal-problem"));
    EXPECT_EQ(child<ui::ClampedText>(&failing, "ai-data-removal-message")->text(),
        QStringLiteral("Your AI connections could not be removed."));
    EXPECT_EQ(second.store->phase(), Phase::signedOut);
    shoot(&failing, QStringLiteral("ai-removal-failed"));
    // Lets go of the account while the temporary folder still exists; locals are destroyed in
    // reverse order, so `services` goes before `roots`.
    services.setAccount(std::nullopt);
}

TEST(AccountView, AppearancePickerStoresTheRawValue)
{
    // QSettings keeps its values between runs, so a choice left from earlier would hide the
    // default, "system". The key is removed again at the end for the tests that follow.
    QSettings().remove(ui::appearanceSettingKey);
    SessionFixture session(Session::SignedOut);
    ui::AppSettings settings;
    AccountView view(session.store.get(), &settings);
    view.show();
    settle();
    EXPECT_TRUE(child<QPushButton>(&view, "appearance-system")->isChecked());
    child<QPushButton>(&view, "appearance-dark")->click();
    EXPECT_EQ(ui::storedAppearanceText(settings), QStringLiteral("dark"));
    EXPECT_TRUE(child<QPushButton>(&view, "appearance-dark")->isChecked());
    EXPECT_FALSE(child<QPushButton>(&view, "appearance-system")->isChecked());
    child<QPushButton>(&view, "appearance-light")->click();
    EXPECT_EQ(ui::storedAppearanceText(settings), QStringLiteral("light"));
    // The picker follows a change of scheme.
    applyScheme(ui::ColorScheme::Dark);
    settle();
    const QString darkSurface = ui::VarnelTheme::color(ui::NamedColor::VSurface, ui::ColorScheme::Dark).name();
    // The stored choice is still "light" here, yet the button's style has to use the dark surface:
    // the picker is coloured by the scheme in force, not by the option it marks.
    EXPECT_TRUE(child<QPushButton>(&view, "appearance-light")->styleSheet().contains(darkSurface));
    for (const char *name : {"appearance-system", "appearance-light", "appearance-dark"})
        EXPECT_FALSE(child<QPushButton>(&view, name)->icon().isNull()) << name;
    applyScheme(ui::ColorScheme::Light);
    QSettings().remove(ui::appearanceSettingKey);
}

TEST(AccountView, AboutOpensTheWelcomeAgainAndItsDoneReturns)
{
    SessionFixture session(Session::SignedOut);
    ui::AppSettings settings;
    AccountView view(session.store.get(), &settings);
    view.show();
    settle();
    child<QPushButton>(&view, "account-about-link")->click();
    // The sheet itself is the first page of the stack, so an opened page makes the depth 2 and
    // Done brings it back to 1.
    EXPECT_EQ(view.navigationStack()->depth(), 2);
    auto *welcome = qobject_cast<screens::WelcomeView *>(view.navigationStack()->top());
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(welcome->mode(), screens::WelcomeView::Mode::Revisit);
    auto *done = welcome->findChild<QPushButton *>(QStringLiteral("welcome-done-button"));
    ASSERT_NE(done, nullptr);
    done->click();
    EXPECT_EQ(view.navigationStack()->depth(), 1);

    child<QPushButton>(&view, "account-storage-privacy-link")->click();
    EXPECT_EQ(view.navigationStack()->depth(), 2);
}

namespace {

using test::contrastRatio;

} // namespace

// The chosen appearance segment stands out from the picker by its outline and label at 4.5:1 in
// both appearances, as drawn.
TEST(AccountView, TheChosenAppearanceReadsAtFourAndAHalfToOne)
{
    QSettings().remove(ui::appearanceSettingKey);
    SessionFixture session(Session::SignedOut);
    ui::AppSettings settings;
    AccountView view(session.store.get(), &settings);
    view.resize(560, 980);
    view.show();
    settle();
    // The same segment stays chosen in both passes, so the scheme is what changes between them.
    child<QPushButton>(&view, "appearance-dark")->click();
    for (const ui::ColorScheme scheme : {ui::ColorScheme::Light, ui::ColorScheme::Dark}) {
        applyScheme(scheme);
        settle();
        auto *chosen = child<QPushButton>(&view, "appearance-dark");
        const QImage image = chosen->grab().toImage();
        const QColor picker = ui::VarnelTheme::color(ui::NamedColor::VSurfaceMuted, scheme);
        const QColor surface = ui::VarnelTheme::color(ui::NamedColor::VSurface, scheme);
        // The outline: the middle of the top edge, one pixel in from the rounded corners.
        const QColor outline = image.pixelColor(image.width() / 2, 0);
        // The outline borders on the picker around the button, so it is measured against the muted
        // surface; the label below is measured against the surface colour.
        EXPECT_GE(contrastRatio(outline, picker), 4.5)
            << int(scheme) << ": " << outline.name().toStdString() << " on " << picker.name().toStdString();
        // Starts at 1, the ratio of two equal colours and the lowest there is. The best pixel
        // counts, because the edges of letters blend into the background and would drag an average
        // down.
        double label = 1;
        // Leaves out two pixels on every side, so the outline cannot pass for the label.
        for (int y = 2; y < image.height() - 2; ++y) {
            for (int x = 2; x < image.width() - 2; ++x)
                label = std::max(label, contrastRatio(image.pixelColor(x, y), surface));
        }
        EXPECT_GE(label, 4.5) << int(scheme);
        // A segment that is not chosen must not carry the accent text colour, or it would look
        // like the chosen one.
        EXPECT_FALSE(child<QPushButton>(&view, "appearance-light")
                         ->styleSheet()
                         .contains(ui::VarnelTheme::color(ui::NamedColor::VAccentText, scheme).name()));
        EXPECT_TRUE(view.findChild<QWidget *>(QStringLiteral("appearance-card"))
                        ->grab()
                        .save(outputFolder() + QStringLiteral("/account-appearance-")
                            + (scheme == ui::ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light"))
                            + QStringLiteral(".png")));
    }
    applyScheme(ui::ColorScheme::Light);
    QSettings().remove(ui::appearanceSettingKey);
}

// "Sign Out" is drawn in the error colour on the account card: readable (4.5:1) in both appearances.
TEST(AccountView, SignOutTextIsReadableOnItsCardInLightAndDark)
{
    SessionFixture session(Session::SignedIn);
    ui::AppSettings settings;
    AccountView view(session.store.get(), &settings);
    view.resize(560, 980);
    view.show();
    settle();
    auto *signOut = child<QPushButton>(&view, "account-sign-out-button");
    // child() records a missing widget but carries on; this ASSERT ends the test before the
    // pointer is used.
    ASSERT_NE(signOut, nullptr);
    for (const ui::ColorScheme scheme : {ui::ColorScheme::Light, ui::ColorScheme::Dark}) {
        applyScheme(scheme);
        settle();
        // The palette's colour is checked first and the drawn pixels further down, because a style
        // sheet can paint text in another colour than the palette holds.
        const QColor text = signOut->palette().color(QPalette::ButtonText);
        EXPECT_EQ(text, ui::VarnelTheme::color(ui::NamedColor::VCoral, scheme)) << int(scheme);
        const QColor card = ui::VarnelTheme::color(ui::NamedColor::VSurface, scheme);
        EXPECT_GE(contrastRatio(text, card), 4.5)
            << "scheme " << int(scheme) << ": " << text.name().toStdString() << " on " << card.name().toStdString();
        // The text as drawn: the darkest (light) or lightest (dark) pixel of the button's grab.
        const QImage image = signOut->grab().toImage();
        double best = 1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                best = std::max(best, contrastRatio(image.pixelColor(x, y), card));
        }
        EXPECT_GE(best, 4.5) << "scheme " << int(scheme);
    }
    applyScheme(ui::ColorScheme::Light);
}

// A real refused connection while the session is kept: the alert reads what it means for the
// learner, then what happened in their words, and the network's reason last.
TEST(AccountView, KeptOfflineAlertWordsARefusedConnection)
{
    // Port 0 lets the system pick a free port. Closing the probe gives it up again, so nothing
    // listens there and the refusal comes from the real network stack instead of a made-up error.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    core::HttpClient client;
    core::HttpRequest request;
    request.url = QUrl(QStringLiteral("https://127.0.0.1:%1/token").arg(port));
    const auto refused = test::await(client.send(std::move(request)));
    ASSERT_FALSE(refused.ok());
    const QString message = AccountError(refused.error()).keptOfflineMessage();
    const QStringList lines = message.split(QLatin1Char('\n'));
    // An ASSERT, because the checks below index the second and third line.
    ASSERT_EQ(lines.size(), 3) << message.toStdString();
    EXPECT_EQ(lines[1], core::TransportErrorText::of(refused.error()).sentence);
    EXPECT_EQ(core::TransportErrorText::of(refused.error()).cause, core::TransportErrorText::Cause::Refused);
    // The learner's sentence avoids the technical word, which belongs to the network's reason in
    // the last line.
    EXPECT_FALSE(lines[1].contains(QStringLiteral("refused"), Qt::CaseInsensitive));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("refused"), Qt::CaseInsensitive));

    SessionFixture session(Session::SignedIn);
    ui::AppSettings settings;
    AccountView view(session.store.get(), &settings);
    view.show();
    settle();
    // The message built from the real failure goes through the signed-in alert, so the pictures
    // show how its three lines are laid out.
    session.store->setErrorMessage(message);
    settle();
    EXPECT_TRUE(shown(&view, "sign-in-problem-alert"));
    shoot(&view, QStringLiteral("signed-in-offline-refused"));
    child<QPushButton>(&view, "sign-in-problem-ok")->click();
    EXPECT_FALSE(session.store->errorMessage().has_value());
}
