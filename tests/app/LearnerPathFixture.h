#pragma once

// The whole app as main() builds it, for one learner walking through it: its folders (HOME and the
// XDG folders) in a temporary directory of the case, the OpenID Connect server of tools/oidc and
// the demo platform on 127.0.0.1 (the platform accepts only tokens that server still holds
// active), the desktop's https handler replaced by the scripted browser, which hands the callback
// back through the app's relay socket as a second start would, and an AI provider on the HTTPS
// test server. Everything the test does to the app goes through its widgets.
//
// A second process of the test can run the app over the folders of a first one whose peers stay
// up (PeersOutside): it starts no peer of its own and trusts the authorities the first names.
//
// Thread: GUI thread. Lifetime: the app goes before the servers it talks to.

#include "BrowserHandOff.h"
#include "account/AuthenticationStore.h"
#include "account/OidcTestServer.h"
#include "account/ScriptedBrowser.h"
#include "account/SignInCallbackRelay.h"
#include "account/SignInSettings.h"
#include "account/VarnelWebAuthenticationSession.h"
#include "ai/conversations/AIConversationStore.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/services/AIServices.h"
#include "app/AppStores.h"
#include "app/shell/MainWindow.h"
#include "app/shell/RootView.h"
#include "app/shell/VarnelLernitsApp.h"
#include "core/DetachedTasks.h"
#include "core/HttpClient.h"
#include "demo-platform/DemoPlatformServer.h"
#include "study/pdf/views/FittingPDFView.h"
#include "support/HttpsTestServer.h"
#include "support/MissingPeer.h"
#include "support/TestCertificates.h"
#include "ui/MotionPreference.h"
#include "ui/views/ClampedText.h"
#include "ui/views/VarnelAppStyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPdfDocument>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace apptest {

// Every wait of the path is for a condition; this is how long it may take before the case fails.
inline constexpr int pathDeadline = 30'000;

// The events of one Chat Completions stream as the provider sends them, one string each: the
// role with the first of `parts`, a delta for each other part, the finish reason, `usage` (the
// JSON of the usage object, left out when empty) in a chunk of its own, and the end marker.
inline std::vector<std::string> chatCompletionsEvents(const QStringList &parts, const std::string &usage = {})
{
    const auto chunk = [](const QJsonObject &delta, const QJsonValue &finish) -> std::string {
        const QJsonObject choice {
            {QStringLiteral("index"), 0}, {QStringLiteral("delta"), delta}, {QStringLiteral("finish_reason"), finish}};
        const QJsonObject event {{QStringLiteral("id"), QStringLiteral("chatcmpl-path")},
            {QStringLiteral("object"), QStringLiteral("chat.completion.chunk")},
            {QStringLiteral("created"), 1766000000}, {QStringLiteral("model"), QStringLiteral("gpt-5-mini")},
            {QStringLiteral("choices"), QJsonArray {choice}}};
        return "data: " + QJsonDocument(event).toJson(QJsonDocument::Compact).toStdString() + "\n\n";
    };
    std::vector<std::string> events;
    events.push_back(chunk(QJsonObject {{QStringLiteral("role"), QStringLiteral("assistant")},
                               {QStringLiteral("content"), parts.value(0)}},
        QJsonValue::Null));
    for (qsizetype i = 1; i < parts.size(); ++i)
        events.push_back(chunk(QJsonObject {{QStringLiteral("content"), parts[i]}}, QJsonValue::Null));
    events.push_back(chunk(QJsonObject {}, QStringLiteral("stop")));
    // Written by hand: a provider's usage need not be JSON that Qt would write.
    if (!usage.empty())
        events.push_back("data: {\"choices\":[],\"usage\":" + usage + "}\n\n");
    events.push_back("data: [DONE]\n\n");
    return events;
}

inline std::string chatCompletionsReply(const QStringList &parts, const std::string &usage = {})
{
    std::string stream;
    for (const std::string &event : chatCompletionsEvents(parts, usage))
        stream += event;
    return stream;
}

// One Chat Completions stream holding `text` in a single delta, with the usage a runner counts.
inline std::string chatCompletionsReply(const QString &text)
{
    return chatCompletionsReply(QStringList {text}, "{\"prompt_tokens\":100,\"completion_tokens\":10}");
}

inline void settlePath()
{
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class LearnerPathFixture
{
public:
    // Where a process that drives the app finds what the process holding the peers made.
    struct PeersOutside
    {
        QString folder;
        QStringList authorityFiles;
    };

    // `dataFolder`: where the app keeps its data (XDG_DATA_HOME), when a case needs it on a file
    // system of its own; a folder of the case's otherwise. `deckPageCount` 0: the platform's
    // lecture decks at the demo's own length.
    explicit LearnerPathFixture(const QString &dataFolder = {}, int deckPageCount = 0)
        : m_deckPageCount(deckPageCount), m_temporary(std::make_unique<QTemporaryDir>()), m_root(m_temporary->path()),
          m_data(dataFolder), m_provider(std::make_unique<test::HttpsTestServer>())
    {
        if (!m_temporary->isValid()) {
            whyNot = QStringLiteral("no temporary folder");
            return;
        }
        useFolders();
        declareBrowser();
        startPeers();
    }

    explicit LearnerPathFixture(const PeersOutside &peers) : m_root(peers.folder)
    {
        if (m_root.isEmpty() || !QDir(m_root).exists()) {
            whyNot = QStringLiteral("no folder of the first process");
            return;
        }
        useFolders();
        QList<QSslCertificate> authorities;
        for (const QString &file : peers.authorityFiles) {
            const QList<QSslCertificate> read = QSslCertificate::fromPath(file);
            if (read.isEmpty()) {
                whyNot = QStringLiteral("cannot read the authority ") + file;
                return;
            }
            authorities += read;
        }
        core::HttpClient::trustForThisProcess(authorities);
    }

    ~LearnerPathFixture()
    {
        closeApp();
        ui::setMotionPreference(ui::Motion::Full);
    }

    bool ready() const { return whyNot.isEmpty(); }
    QString path(const QString &name) const { return m_root + QLatin1Char('/') + name; }
    QString folder() const { return m_root; }
    QString dataFolder() const { return m_data; }
    // The authorities a second process trusts to reach this one's peers.
    QStringList authorityFiles() const
    {
        if (!m_platform)
            return {};
        return {test::TestCertificates::instance().authorityPath(), m_platform->authorityPath()};
    }

    // A start of the app as main() makes it: the relay's callbacks go to the web session.
    app::MainWindow *startApp()
    {
        m_app = std::make_unique<app::VarnelLernitsApp>();
        if (m_relay)
            QObject::connect(m_relay.get(), &account::SignInCallbackRelay::callbackReceived,
                &m_app->stores().webAuthenticationSession(), &account::VarnelWebAuthenticationSession::deliverCallback);
        window = m_app->openWindow();
        window->resize(1280, 820);
        settlePath();
        return window;
    }
    // Quits as the learner does: the window closes, and the work still running ends before the
    // stores go.
    void closeApp()
    {
        if (!m_app)
            return;
        if (window)
            window->close();
        settlePath();
        core::DetachedTasks::instance().finishOnQuit(std::chrono::seconds(5));
        m_app.reset();
        settlePath();
        core::DetachedTasks::instance().startOver();
    }

    app::VarnelLernitsApp &app() { return *m_app; }
    app::AppStores &stores() { return m_app->stores(); }
    accounttest::OidcTestServer &oidc() { return *m_oidc; }
    demo::DemoPlatformServer &platform() { return *m_platform; }
    test::HttpsTestServer &provider() { return *m_provider; }
    QString introspectionSecret() const { return m_secret; }

    template <class T = QWidget> T *find(const QString &name) const
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            if (top->objectName() == name)
                if (auto *typed = qobject_cast<T *>(top))
                    return typed;
            for (T *child : top->findChildren<T *>(name)) {
                if (child->isVisible())
                    return child;
            }
        }
        return nullptr;
    }
    // Waits until a visible widget of that name is there.
    template <class T = QWidget> T *waitFor(const QString &name) const
    {
        T *found = nullptr;
        if (!QTest::qWaitFor([&] { return (found = find<T>(name)) != nullptr; }, pathDeadline))
            return nullptr;
        return found;
    }

    // Clicks a visible widget of that name, once it is there.
    void click(const QString &name) const
    {
        QWidget *widget = waitFor(name);
        ASSERT_NE(widget, nullptr) << "no " << name.toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settlePath();
    }

    // Clicks a widget of that name once it is there and enabled.
    void clickEnabled(const QString &name) const
    {
        QWidget *widget = waitFor(name);
        ASSERT_NE(widget, nullptr) << "no " << name.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return widget->isEnabled(); }, pathDeadline)) << name.toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settlePath();
    }

    // The text a widget of that name shows: its own, or that of the texts inside it, one a line;
    // empty when there is none.
    QString shownText(const QString &name) const
    {
        QWidget *widget = find(name);
        if (!widget)
            return {};
        if (auto *clamped = qobject_cast<ui::ClampedText *>(widget))
            return clamped->text();
        if (const QVariant text = widget->property("text"); text.isValid())
            return text.toString();
        // A card or row: the texts shown inside it, one a line.
        QStringList texts;
        for (QWidget *child : widget->findChildren<QWidget *>()) {
            if (!child->isVisibleTo(widget))
                continue;
            if (auto *clamped = qobject_cast<ui::ClampedText *>(child))
                texts << clamped->text();
            else if (auto *label = qobject_cast<QLabel *>(child))
                texts << label->text();
        }
        return texts.join(u'\n');
    }

    // The window (or one widget) as the learner sees it, saved as `<file>.png` in the test's
    // output folder.
    void screenshot(const QString &file, QWidget *widget = nullptr) const
    {
        const QString folder
            = qEnvironmentVariable("VARNEL_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/varnel-test-output"))
            + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        QWidget *shown = widget ? widget : window.data();
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->grab().save(folder + u'/' + file + QStringLiteral(".png")));
    }

    // Selects all of a field and types over it.
    static void retype(QLineEdit *field, const QString &text)
    {
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
        settlePath();
    }

    // Clicks the sidebar row of a section, as the learner does.
    static void clickSection(app::RootView &root, app::RootView::Section section)
    {
        QListWidget *sidebar = root.sidebar();
        ASSERT_NE(sidebar, nullptr);
        for (int i = 0; i < sidebar->count(); ++i) {
            if (sidebar->item(i)->text() == app::RootView::rawValue(section)) {
                const QRect area = sidebar->visualItemRect(sidebar->item(i));
                QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, area.center());
                settlePath();
                return;
            }
        }
        FAIL() << "no sidebar row " << app::RootView::rawValue(section).toStdString();
    }

    // The demo learner is enrolled in it; its slides are the platform's 60-page lecture deck.
    static constexpr qint64 deckLernitID = 1001;
    static constexpr int deckPages = 60;

    // Opens the deck's Lernit from its page and waits for the deck shown. `fromResume`: Home's
    // card opened the Lernit on the component studied last, which opens the viewer by itself.
    void studyFromLernitPage(bool fromResume = false) const
    {
        if (!fromResume) {
            ASSERT_NE(waitFor(QStringLiteral("lernit-detail-%1").arg(deckLernitID)), nullptr);
            ASSERT_NO_FATAL_FAILURE(clickEnabled(QStringLiteral("lernit-primary-study-button")));
        }
        ASSERT_NE(waitFor(QStringLiteral("component-viewer")), nullptr);
        auto *pages = waitFor<study::FittingPDFView>(QStringLiteral("pdf-page-view"));
        ASSERT_NE(pages, nullptr);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return pages->document() && pages->document()->pageCount() == deckPages && !pages->isRendering(); },
            pathDeadline));
    }

    // A first start: signed in from the account button, the deck's Lernit found in Explore and
    // its deck in the viewer.
    void signInAndOpenDeck()
    {
        using Phase = account::AuthenticationStore::Phase;
        startApp();
        auto *root = waitFor<app::RootView>(QStringLiteral("root-view"));
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return root->isShowingWelcome(); }, pathDeadline));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("welcome-browse-button")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !root->isShowingWelcome(); }, pathDeadline));
        account::AuthenticationStore &session = stores().authentication();
        ASSERT_TRUE(QTest::qWaitFor([&] { return session.phase() == Phase::signedOut; }, pathDeadline));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("varnel-account-button")));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("varnel-sign-in-button")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return session.phase() == Phase::signedIn; }, pathDeadline))
            << session.errorMessage().value_or(QString()).toStdString();
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("account-done-button")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !find(QStringLiteral("account-sheet")); }, pathDeadline));

        ASSERT_NO_FATAL_FAILURE(clickSection(*root, app::RootView::Section::Explore));
        auto *search = waitFor<QLineEdit>(QStringLiteral("catalog-search-field"));
        ASSERT_NE(search, nullptr);
        QTest::mouseClick(search, Qt::LeftButton);
        QTest::keyClicks(search, QStringLiteral("Topology"));
        QTest::keyClick(search, Qt::Key_Return);
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("lernit-card-%1").arg(deckLernitID)));
        ASSERT_NO_FATAL_FAILURE(studyFromLernitPage());
    }

    // A Chat Completions connection from the preset, to the provider by name, and the panel's
    // consent given.
    void connectChatProvider(const QString &key)
    {
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("component-ask-ai")));
        ASSERT_NE(waitFor(QStringLiteral("ai-no-connection")), nullptr);
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("ai-add-connection")));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("ai-preset-openai")));
        auto *protocol = waitFor<QComboBox>(QStringLiteral("ai-connection-protocol"));
        ASSERT_NE(protocol, nullptr);
        QTest::mouseClick(protocol, Qt::LeftButton);
        if (QWidget *popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, Qt::Key_Escape);
        protocol->setFocus(Qt::TabFocusReason);
        QTest::keyClick(protocol, Qt::Key_Home);
        const QString label = QStringLiteral("OpenAI-compatible Chat Completions");
        for (int i = 0; i < protocol->count() && protocol->currentText() != label; ++i)
            QTest::keyClick(protocol, Qt::Key_Down);
        ASSERT_EQ(protocol->currentText(), label);
        // The sign-in service is 127.0.0.1, and no AI connection may point at it.
        QUrl providerURL = provider().url(QStringLiteral("/p/v1"));
        providerURL.setHost(QStringLiteral("localhost"));
        auto *baseURL = waitFor<QLineEdit>(QStringLiteral("ai-connection-base-url"));
        ASSERT_NE(baseURL, nullptr);
        ASSERT_NO_FATAL_FAILURE(retype(baseURL, providerURL.toString()));
        auto *keyField = waitFor<QLineEdit>(QStringLiteral("ai-connection-key"));
        ASSERT_NE(keyField, nullptr);
        ASSERT_NO_FATAL_FAILURE(retype(keyField, key));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("ai-connection-save")));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return stores().aiServices().connections().connections().size() == 1; }, pathDeadline));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !find(QStringLiteral("ai-connection-editor")); }, pathDeadline));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("ai-consent-continue")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !find(QStringLiteral("ai-consent-card")); }, pathDeadline));
    }

    // Whether the open conversation's last answer has ended, whichever way.
    bool answerSettled()
    {
        ai::conversations::AIConversationStore &conversations = stores().aiServices().conversations();
        const auto &conversation = conversations.currentConversation();
        return conversation && conversation->messages.size() >= 2 && !conversations.isBusy()
            && !ai::conversations::isInFlight(conversation->messages.last().state);
    }

    // A question typed into the panel's composer and sent; its answer is still to come.
    void send(const QString &question) const
    {
        QWidget *panel = find(QStringLiteral("ask-ai-panel"));
        ASSERT_NE(panel, nullptr);
        auto *composer = panel->findChild<QPlainTextEdit *>();
        ASSERT_NE(composer, nullptr);
        QTest::mouseClick(composer->viewport(), Qt::LeftButton);
        QTest::keyClicks(composer, question);
        settlePath();
        ASSERT_NO_FATAL_FAILURE(clickEnabled(QStringLiteral("ai-send")));
    }

    // A question sent; waits for its answer to end.
    void ask(const QString &question)
    {
        ASSERT_NO_FATAL_FAILURE(send(question));
        ASSERT_TRUE(QTest::qWaitFor([&] { return answerSettled(); }, pathDeadline));
    }

    QString whyNot;
    QPointer<app::MainWindow> window;

private:
    // The app's own folders, before anything reads them.
    void useFolders()
    {
        if (m_data.isEmpty())
            m_data = path(QStringLiteral("data"));
        for (const char *name : {"home", "data", "config", "cache", "state", "runtime"}) {
            const QString folder = qstrcmp(name, "data") == 0 ? m_data : path(QString::fromLatin1(name));
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        qputenv("HOME", path(QStringLiteral("home")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", m_data.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", path(QStringLiteral("config")).toLocal8Bit());
        qputenv("XDG_CACHE_HOME", path(QStringLiteral("cache")).toLocal8Bit());
        qputenv("XDG_STATE_HOME", path(QStringLiteral("state")).toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", path(QStringLiteral("runtime")).toLocal8Bit());
        QApplication::setOrganizationName(QStringLiteral("Varnel"));
        QApplication::setApplicationName(QStringLiteral("Varnel"));
        QApplication::setDesktopFileName(account::applicationIdentifier());
        QApplication::setStyle(new ui::VarnelAppStyle);
        ui::setMotionPreference(ui::Motion::Reduced);
    }

    // The desktop's https handler, as xdg-mime finds it: an entry of our own, which Qt never starts
    // because the test registers the scheme's handler in the process.
    void declareBrowser()
    {
        const QString applications = m_data + QStringLiteral("/applications");
        QDir().mkpath(applications);
        QFile entry(applications + QStringLiteral("/varnel-scripted-browser.desktop"));
        QFile list(path(QStringLiteral("config/mimeapps.list")));
        if (!entry.open(QIODevice::WriteOnly) || !list.open(QIODevice::WriteOnly)) {
            whyNot = QStringLiteral("cannot declare the test's browser");
            return;
        }
        entry.write("[Desktop Entry]\nType=Application\nName=Scripted browser\nExec=/bin/true %u\n"
                    "MimeType=x-scheme-handler/https;x-scheme-handler/http;\n");
        list.write("[Default Applications]\nx-scheme-handler/https=varnel-scripted-browser.desktop\n"
                   "x-scheme-handler/http=varnel-scripted-browser.desktop\n");
    }

    void startPeers()
    {
        if (!whyNot.isEmpty())
            return;
        QByteArray bytes(32, '\0');
        QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
        m_secret = QString::fromLatin1(bytes.toHex());
        const QString secretPath = path(QStringLiteral("introspection-secret"));
        QFile secret(secretPath);
        if (!secret.open(QIODevice::WriteOnly) || secret.write(m_secret.toLatin1()) != 64 || !secret.flush()) {
            whyNot = QStringLiteral("cannot write the introspection secret");
            return;
        }
        secret.close();
        const QString scheme = account::redirectUrlScheme();
        m_oidc = accounttest::OidcTestServer::start(scheme + QStringLiteral(":/oauth/callback"), &whyNot, secretPath);
        if (!m_oidc)
            return;
        demo::DemoCatalogueSettings settings;
        settings.lernitCount = 40;
        settings.courseCount = 4;
        settings.deckPageCount = m_deckPageCount;
        demo::DemoSignInService signIn;
        signIn.host = m_oidc->hostAndPort();
        signIn.authorityPath = test::TestCertificates::instance().authorityPath();
        signIn.clientSecret = m_secret;
        m_platform = std::make_unique<demo::DemoPlatformServer>(
            path(QStringLiteral("demo-ca")), settings, demo::DemoFaults {}, 0, signIn);
        if (!m_platform->isListening()) {
            whyNot = QStringLiteral("the demo platform did not start: ") + m_platform->errorString();
            return;
        }
        // What the demo command gives the app: the hosts, and its authorities for this run only.
        qputenv("VARNEL_PLATFORM_HOST", QStringLiteral("127.0.0.1:%1").arg(m_platform->port()).toLatin1());
        qputenv("VARNEL_SIGNIN_HOST", m_oidc->hostAndPort().toLatin1());
        static bool trusted = false;
        if (!trusted) {
            core::HttpClient::trustForThisProcess(test::TestCertificates::instance().authorities()
                + QSslCertificate::fromPath(m_platform->authorityPath()));
            trusted = true;
        }
        m_relay = std::make_unique<account::SignInCallbackRelay>();
        if (!m_relay->listen()) {
            whyNot = QStringLiteral("the sign-in relay cannot listen");
            return;
        }
        m_browser = std::make_unique<BrowserHandOff>(
            std::make_unique<accounttest::ScriptedBrowser>(scheme, m_relay->socketPath()));
    }

    int m_deckPageCount = 0;
    std::unique_ptr<QTemporaryDir> m_temporary;
    QString m_root;
    QString m_data;
    QString m_secret;
    std::unique_ptr<accounttest::OidcTestServer> m_oidc;
    std::unique_ptr<demo::DemoPlatformServer> m_platform;
    std::unique_ptr<test::HttpsTestServer> m_provider;
    std::unique_ptr<account::SignInCallbackRelay> m_relay;
    std::unique_ptr<BrowserHandOff> m_browser;
    std::unique_ptr<app::VarnelLernitsApp> m_app;
};

} // namespace apptest
