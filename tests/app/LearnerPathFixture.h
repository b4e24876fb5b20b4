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
#include "account/OidcTestServer.h"
#include "account/ScriptedBrowser.h"
#include "account/SignInCallbackRelay.h"
#include "account/SignInSettings.h"
#include "account/VarnelWebAuthenticationSession.h"
#include "app/AppStores.h"
#include "app/shell/MainWindow.h"
#include "app/shell/VarnelLernitsApp.h"
#include "core/DetachedTasks.h"
#include "core/HttpClient.h"
#include "demo-platform/DemoPlatformServer.h"
#include "support/HttpsTestServer.h"
#include "support/MissingPeer.h"
#include "support/TestCertificates.h"
#include "ui/MotionPreference.h"
#include "ui/views/VarnelAppStyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace apptest {

// Every wait of the path is for a condition; this is how long it may take before the case fails.
inline constexpr int pathDeadline = 30'000;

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

    LearnerPathFixture()
        : m_temporary(std::make_unique<QTemporaryDir>()), m_root(m_temporary->path()),
          m_provider(std::make_unique<test::HttpsTestServer>())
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

    QString whyNot;
    QPointer<app::MainWindow> window;

private:
    // The app's own folders, before anything reads them.
    void useFolders()
    {
        for (const char *name : {"home", "data", "config", "cache", "state", "runtime"}) {
            QDir().mkpath(path(QString::fromLatin1(name)));
            QFile::setPermissions(path(QString::fromLatin1(name)),
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        qputenv("HOME", path(QStringLiteral("home")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", path(QStringLiteral("data")).toLocal8Bit());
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
        const QString applications = path(QStringLiteral("data/applications"));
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

    std::unique_ptr<QTemporaryDir> m_temporary;
    QString m_root;
    QString m_secret;
    std::unique_ptr<accounttest::OidcTestServer> m_oidc;
    std::unique_ptr<demo::DemoPlatformServer> m_platform;
    std::unique_ptr<test::HttpsTestServer> m_provider;
    std::unique_ptr<account::SignInCallbackRelay> m_relay;
    std::unique_ptr<BrowserHandOff> m_browser;
    std::unique_ptr<app::VarnelLernitsApp> m_app;
};

} // namespace apptest
