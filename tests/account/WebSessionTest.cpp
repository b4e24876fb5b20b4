/*
 * Follows a sign-in from opening the page to the callback that ends it. A session hands the page
 * to its launcher and leaves the caller's coroutine waiting until a callback, a cancel, a newer
 * attempt or its own destruction completes it. The relay covers the case where the callback
 * reaches a second instance of the program: it carries the URL over a local socket to the first
 * instance, whose signal feeds the session. Both need a running event loop, so the blocking sender
 * side runs in a thread of its own while the test thread processes events.
 */
#include "QtPrinters.h"
#include "account/AuthorizationCallback.h"
#include "account/SignInCallbackRelay.h"
#include "account/SystemBrowserLauncher.h"
#include "account/VarnelWebAuthenticationSession.h"
#include "support/Await.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QFile>
#include <QLocalSocket>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace account;

namespace {

const QString scheme = QStringLiteral("example.varnel.study");
// Has to be https, since authorize() refuses other pages before it reaches the launcher.
const QUrl page(QStringLiteral("https://auth.varnel.example/realms/VarnelC5/protocol/openid-connect/auth?state=s"));

// Records what it was asked to open; stands in for the browser.
class RecordingLauncher : public BrowserLauncher
{
public:
    // With starts set to false, open() reports that no browser could be started.
    explicit RecordingLauncher(bool starts = true) : m_starts(starts) { }
    bool open(const QUrl &url, BrowserSession session) override
    {
        // Recorded before the result is returned, so a refused launch is counted too.
        opened.append({url, session});
        return m_starts;
    }
    QList<QPair<QUrl, BrowserSession>> opened;

private:
    bool m_starts;
};

// The session owns the launcher; the raw pointer is only for looking at what was opened and is
// valid as long as the session lives. The order of the members matters: they are initialised from
// top to bottom, and the session's initialiser reads the pointer.
struct Fixture
{
    RecordingLauncher *launcher = new RecordingLauncher;
    VarnelWebAuthenticationSession session {std::unique_ptr<BrowserLauncher>(launcher)};
};

using Outcome = core::Result<QUrl, AccountError>;

// Starts an attempt and keeps its (eagerly running) task to be awaited later.
QCoro::Task<Outcome> start(VarnelWebAuthenticationSession &session, BrowserSession kind = BrowserSession::Shared)
{
    // Passes the session's task straight on, so the page has already been asked for when this
    // returns, before anyone awaits the task.
    return session.authorize(page, scheme, kind);
}

} // namespace

TEST(WebSessionTest, OpensThePageAndReturnsTheCallbackWhole)
{
    Fixture f;
    // Has to exist before the attempt starts, or the change to authorizing would be missed and the
    // count of two below would not hold.
    QSignalSpy changes(&f.session, &VarnelWebAuthenticationSession::authorizingChanged);
    auto task = start(f.session, BrowserSession::Ephemeral);
    ASSERT_EQ(f.launcher->opened.size(), 1);
    EXPECT_EQ(f.launcher->opened[0].first, page);
    EXPECT_EQ(f.launcher->opened[0].second, BrowserSession::Ephemeral);
    EXPECT_TRUE(f.session.isAuthorizing());

    // A URL with a foreign scheme is turned away and leaves the attempt pending for the real one.
    EXPECT_FALSE(f.session.deliverCallback(u"other.scheme:/oauth/callback?code=1"_qs));
    // Schemes compare without regard to case, and QUrl stores them in lower case, which is why the
    // outcome below reads example and not EXAMPLE.
    EXPECT_TRUE(f.session.deliverCallback(u"EXAMPLE.varnel.study:/oauth/callback?code=c&state=s"_qs));
    // The session is idle as soon as the callback is delivered, even though the caller has not
    // been awaited yet.
    EXPECT_FALSE(f.session.isAuthorizing());
    const Outcome outcome = test::await(std::move(task));
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome->toString(), u"example.varnel.study:/oauth/callback?code=c&state=s");
    EXPECT_EQ(changes.size(), 2);
    // With no attempt pending, a late callback is refused rather than kept for the next attempt.
    EXPECT_FALSE(f.session.deliverCallback(u"example.varnel.study:/oauth/callback?code=late"_qs));
}

TEST(WebSessionTest, ANewAttemptCancelsTheOlderCallerOnly)
{
    Fixture f;
    auto first = start(f.session);
    // Kept to show that the second attempt gets an ID of its own instead of taking over the first
    // one's.
    const auto firstID = f.session.currentAttemptID();
    auto second = start(f.session);
    ASSERT_TRUE(f.session.currentAttemptID().has_value());
    EXPECT_NE(f.session.currentAttemptID(), firstID);

    const Outcome firstOutcome = test::await(std::move(first));
    ASSERT_FALSE(firstOutcome.ok());
    EXPECT_TRUE(firstOutcome.error().isCanceledLogin());
    // Checked after the first caller has finished: its cancellation must not clear the state that
    // now belongs to the second attempt.
    EXPECT_TRUE(f.session.isAuthorizing());

    f.session.deliverCallback(u"example.varnel.study:/oauth/callback?code=2"_qs);
    EXPECT_TRUE(test::await(std::move(second)).ok());
}

TEST(WebSessionTest, CancelIsToldApartFromFailures)
{
    Fixture f;
    auto task = start(f.session);
    f.session.cancel();
    const Outcome outcome = test::await(std::move(task));
    ASSERT_FALSE(outcome.ok());
    EXPECT_TRUE(outcome.error().isCanceledLogin());
    EXPECT_FALSE(f.session.isAuthorizing());
    f.session.cancel(); // nothing pending: no effect
}

TEST(WebSessionTest, APageThatCannotBeShownFailsAndLeavesNothing)
{
    // Ownership goes to the session on the next line, which lives to the end of the test, so the
    // pointer can still be read after both attempts.
    auto *launcher = new RecordingLauncher(false);
    VarnelWebAuthenticationSession session {std::unique_ptr<BrowserLauncher>(launcher)};
    const Outcome outcome = test::await(session.authorize(page, scheme, BrowserSession::Shared));
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), AccountError(VarnelAuthenticationError::invalidAuthorizationResponse()));
    EXPECT_FALSE(session.isAuthorizing());

    // Only https pages are handed to a browser at all.
    const Outcome plain
        = test::await(session.authorize(QUrl(u"http://auth.varnel.example/auth"_qs), scheme, BrowserSession::Shared));
    EXPECT_EQ(plain.error(), AccountError(VarnelAuthenticationError::invalidAuthorizationResponse()));
    // The one entry comes from the first attempt, so the http page never got as far as the
    // launcher.
    EXPECT_EQ(launcher->opened.size(), 1);
}

TEST(WebSessionTest, UnusableCallbacksFailTheAttempt)
{
    for (const QString &bad :
        QStringList {u"example.varnel.study:/oauth/callback?code="_qs + QString(9000, u'a'), u"::"_qs}) {
        Fixture f;
        auto task = start(f.session);
        // True means the callback was taken, not that it was good. These inputs end the attempt
        // with an error, whereas a URL with a foreign scheme returns false and lets it go on
        // waiting.
        EXPECT_TRUE(f.session.deliverCallback(bad));
        const Outcome outcome = test::await(std::move(task));
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error(), AccountError(VarnelAuthenticationError::invalidAuthorizationResponse()));
        EXPECT_FALSE(f.session.isAuthorizing());
    }
}

TEST(WebSessionTest, TheCallerIsResumedWhenTheSessionGoesAway)
{
    auto session = std::make_unique<VarnelWebAuthenticationSession>(std::make_unique<RecordingLauncher>());
    auto task = start(*session);
    // Destroys the session while the caller is still suspended. The task is held outside it and
    // has to complete as canceled, otherwise the await below would never return.
    session.reset();
    const Outcome outcome = test::await(std::move(task));
    ASSERT_FALSE(outcome.ok());
    EXPECT_TRUE(outcome.error().isCanceledLogin());
}

TEST(SystemBrowserLauncherTest, KnowsThePrivateWindowOptionsOfCommonBrowsers)
{
    using Command = SystemBrowserLauncher::PrivateWindowCommand;
    // The trailing newline and the .desktop suffix are both dropped to get the program name. The
    // expected value stands in parentheses because the macro would otherwise split it at the
    // commas inside the braces.
    EXPECT_EQ(SystemBrowserLauncher::privateWindowCommand(u"firefox-esr.desktop\n"_qs),
        (Command {u"firefox-esr"_qs, {u"--private-window"_qs}}));
    EXPECT_EQ(SystemBrowserLauncher::privateWindowCommand(u"chromium.desktop"_qs),
        (Command {u"chromium"_qs, {u"--incognito"_qs}}));
    // An unlisted browser and an empty name give no command, so the caller has to handle the case
    // where no private window can be asked for.
    EXPECT_FALSE(SystemBrowserLauncher::privateWindowCommand(u"epiphany.desktop"_qs).has_value());
    EXPECT_FALSE(SystemBrowserLauncher::privateWindowCommand(QString()).has_value());
}

TEST(SignInCallbackRelayTest, ASecondInstanceHandsItsUrlToTheFirst)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"app.signin"_qs);
    SignInCallbackRelay first(path);
    ASSERT_TRUE(first.listen());
    SignInCallbackRelay second(path);
    EXPECT_FALSE(second.listen()); // the first one answers

    Fixture f;
    // The same wiring a program needs: the relay only passes text on, and the session decides
    // whether it fits the pending attempt.
    QObject::connect(
        &first, &SignInCallbackRelay::callbackReceived, &f.session, &VarnelWebAuthenticationSession::deliverCallback);
    auto task = start(f.session);

    // The forwarding side blocks, as in a second process; the listener runs in this event loop.
    bool forwarded = false;
    std::thread sender([&] {
        forwarded = SignInCallbackRelay::forward(path, u"example.varnel.study:/oauth/callback?code=z&state=s"_qs);
    });
    // Awaiting runs the event loop in which the first relay reads the socket. Joining the thread
    // before this would stop that loop while the sender is blocked. The flag is read only after
    // the join, once the thread has finished writing it.
    const Outcome outcome = test::await(std::move(task));
    sender.join();
    EXPECT_TRUE(forwarded);
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome->toString(), u"example.varnel.study:/oauth/callback?code=z&state=s");
}

TEST(SignInCallbackRelayTest, ASecondStartWithoutACallbackAsksTheFirstToShowItself)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"app.signin"_qs);
    SignInCallbackRelay first(path);
    ASSERT_TRUE(first.listen());
    int activations = 0;
    QStringList callbacks;
    QObject::connect(&first, &SignInCallbackRelay::activationRequested, [&] { ++activations; });
    QObject::connect(&first, &SignInCallbackRelay::callbackReceived, [&](const QString &url) { callbacks << url; });

    bool asked = false;
    std::thread sender([&] { asked = SignInCallbackRelay::requestActivation(path); });
    while (activations == 0 && !asked)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    sender.join();
    // Another round after the join picks up an activation still waiting in the event queue, so
    // that it is counted below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(asked);
    EXPECT_EQ(activations, 1);
    EXPECT_TRUE(callbacks.isEmpty());
}

TEST(SignInCallbackRelayTest, ACallbackAlsoBringsTheFirstForwardAfterDeliveringIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"app.signin"_qs);
    SignInCallbackRelay first(path);
    ASSERT_TRUE(first.listen());
    // Both handlers write to one list, which is what makes the order of the two signals visible.
    QStringList events;
    QObject::connect(&first, &SignInCallbackRelay::activationRequested, [&] { events << u"activate"_qs; });
    QObject::connect(&first, &SignInCallbackRelay::callbackReceived, [&](const QString &url) { events << url; });

    bool forwarded = false;
    std::thread sender([&] { forwarded = SignInCallbackRelay::forward(path, u"x:/cb?code=1"_qs); });
    while (events.size() < 2 && !forwarded)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    sender.join();
    QCoreApplication::processEvents();
    EXPECT_TRUE(forwarded);
    // The URL has to come before the request to show the window. Its scheme x is not the sign-in
    // scheme, which shows that the relay does not filter what it carries.
    EXPECT_EQ(events, (QStringList {u"x:/cb?code=1"_qs, u"activate"_qs}));
}

TEST(SignInCallbackRelayTest, ReplacesAStaleSocketAndCutsOversizedMessages)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"app.signin"_qs);
    {
        QFile stale(path); // a socket file left behind looks like this to listen()
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    // A plain file now occupies the path, so listen() can only succeed by replacing it.
    SignInCallbackRelay relay(path);
    ASSERT_TRUE(relay.listen());
    // Nobody listens at this path. The short timeout keeps the expected failure from holding up
    // the test.
    EXPECT_FALSE(SignInCallbackRelay::forward(dir.filePath(u"nobody"_qs), u"x:/y"_qs, std::chrono::milliseconds(200)));

    QSignalSpy received(&relay, &SignInCallbackRelay::callbackReceived);
    QLocalSocket socket;
    socket.connectToServer(path);
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write(QByteArray(100000, 'a'));
    // The wait runs the event loop, and only there can the relay accept the connection and read
    // from it.
    ASSERT_TRUE(received.wait(5000));
    const QString url = received.at(0).at(0).toString();
    // Together the two bounds leave a single length, maximumCallbackLength + 1. The text is cut,
    // yet still over the limit, so a later length check can tell it from a complete URL.
    EXPECT_GT(url.size(), maximumCallbackLength);
    EXPECT_LE(url.size(), maximumCallbackLength + 1);
}

TEST(SignInCallbackRelayTest, FindsTheCallbackAmongTheArguments)
{
    const QString scheme = u"example.varnel.study"_qs;
    // The argument is found whatever the case of its scheme and is returned as typed, not
    // normalised.
    EXPECT_EQ(SignInCallbackRelay::callbackArgument(
                  {u"varnel"_qs, u"--x"_qs, u"Example.Varnel.Study:/oauth/callback?code=1"_qs}, scheme),
        u"Example.Varnel.Study:/oauth/callback?code=1");
    // The first argument is the program's own name and is skipped, even when it looks like a
    // callback.
    EXPECT_EQ(
        SignInCallbackRelay::callbackArgument({u"example.varnel.study:/not-the-program-name"_qs}, scheme), QString());
    // The scheme has to match up to its colon; studyx merely begins with the right text.
    EXPECT_EQ(
        SignInCallbackRelay::callbackArgument({u"varnel"_qs, u"https://x"_qs, u"example.varnel.studyx:/y"_qs}, scheme),
        QString());
}

// Without a browser for https, starting xdg-open would still succeed and the sign-in would wait for
// a page nobody sees: the attempt ends at once with its own text, and nothing is launched.
TEST(WebSessionTest, EndsWithAClearErrorWhenNoBrowserCanShowThePage)
{
    QTemporaryDir desktop;
    core::WebBrowserLookupSettings lookup;
    // Starts from an empty environment. PATH keeps its real value, but HOME and the XDG folders
    // point into the temporary directory, so browsers installed on the test machine do not show up
    // in the lookup.
    lookup.environment = QProcessEnvironment();
    lookup.environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    lookup.environment.insert(QStringLiteral("HOME"), desktop.path());
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"})
        lookup.environment.insert(QString::fromLatin1(name), desktop.filePath(QString::fromLatin1(name)));
    lookup.programFolders = QStringList {desktop.path()};
    VarnelWebAuthenticationSession session(std::make_unique<SystemBrowserLauncher>(lookup));
    QSignalSpy authorizing(&session, &VarnelWebAuthenticationSession::authorizingChanged);

    const Outcome outcome = test::await(session.authorize(page, scheme, BrowserSession::Shared));
    ASSERT_FALSE(outcome.ok());
    // Gives null when the error is of another kind, hence the check before its code is read.
    const auto *web = outcome.error().as<WebAuthenticationError>();
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->code, WebAuthenticationError::Code::noWebBrowser);
    EXPECT_FALSE(outcome.error().isCanceledLogin());
    EXPECT_EQ(outcome.error().message(),
        QStringLiteral("No web browser on this computer can show the sign-in page. Install one, such as Firefox, and "
                       "try again."));
    EXPECT_FALSE(session.currentAttemptID().has_value());
    // The spinner came and went.
    ASSERT_EQ(authorizing.size(), 2);
    EXPECT_FALSE(authorizing.last().at(0).toBool());
}

// "Use a different account" opens a private window of the browser the check found, with the
// address as one argument of its own.
TEST(WebSessionTest, ADifferentAccountOpensAPrivateWindowOfTheBrowserFound)
{
    QTemporaryDir desktop;
    const QString record = desktop.filePath(QStringLiteral("arguments"));
    // The name matters: the lookup finds this script as firefox in the only program folder it is
    // given, and firefox is a browser with a known private window option.
    QFile firefox(desktop.filePath(QStringLiteral("firefox")));
    ASSERT_TRUE(firefox.open(QIODevice::WriteOnly));
    firefox.write(
        // Written aside and renamed, so the record appears whole or not at all.
        QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.part' && mv '%1.part' '%1'\n")
            .arg(record)
            .toUtf8());
    // Closing flushes the script to disk, and Linux refuses to execute a file that is still open
    // for writing.
    firefox.close();
    firefox.setPermissions(firefox.permissions() | QFile::ExeOwner);
    core::WebBrowserLookupSettings lookup;
    lookup.environment = QProcessEnvironment();
    lookup.environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    lookup.environment.insert(QStringLiteral("HOME"), desktop.path());
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"})
        lookup.environment.insert(QString::fromLatin1(name), desktop.filePath(QString::fromLatin1(name)));
    lookup.programFolders = QStringList {desktop.path()};
    VarnelWebAuthenticationSession session(std::make_unique<SystemBrowserLauncher>(lookup));

    auto attempt = session.authorize(page, scheme, BrowserSession::Ephemeral);
    // The script runs as a separate process, so its result can only be noticed by polling for the
    // file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(record); }, 10000));
    QFile arguments(record);
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    // The script prints one argument per line. The address filling exactly the second line shows
    // that it was neither split nor joined to the option.
    EXPECT_EQ(QString::fromUtf8(arguments.readAll()),
        QStringLiteral("--private-window\n") + page.toString(QUrl::FullyEncoded) + QStringLiteral("\n"));
    // No callback will arrive here, so without this the await below would not end.
    session.cancel();
    const Outcome outcome = test::await(std::move(attempt));
    ASSERT_FALSE(outcome.ok());
    EXPECT_TRUE(outcome.error().isCanceledLogin());
}
