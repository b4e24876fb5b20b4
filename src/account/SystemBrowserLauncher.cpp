#include "SystemBrowserLauncher.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <array>

namespace account {

namespace {

struct KnownBrowser
{
    const char *entryPrefix;
    const char *program;
    const char *privateOption;
};

// Matched whole against the default browser's desktop entry name.
constexpr std::array<KnownBrowser, 10> knownBrowsers = {{
    {"firefox-esr", "firefox-esr", "--private-window"},
    {"firefox", "firefox", "--private-window"},
    {"org.mozilla.firefox", "firefox", "--private-window"},
    {"librewolf", "librewolf", "--private-window"},
    {"chromium-browser", "chromium-browser", "--incognito"},
    {"chromium", "chromium", "--incognito"},
    {"google-chrome", "google-chrome", "--incognito"},
    {"brave-browser", "brave-browser", "--incognito"},
    {"vivaldi-stable", "vivaldi-stable", "--incognito"},
    {"microsoft-edge", "microsoft-edge", "--inprivate"},
}};

} // namespace

SystemBrowserLauncher::SystemBrowserLauncher(core::WebBrowserLookupSettings lookup) : m_lookup(std::move(lookup)) { }

QCoro::Task<bool> SystemBrowserLauncher::canOpenWebPages()
{
    // The settings are copied into the lookup and the result's place is held by the coroutine
    // before it first suspends; nothing of this object is used afterwards.
    const std::shared_ptr<QString> found = m_browser;
    const std::optional<QString> browser = co_await core::findWebBrowser(m_lookup);
    *found = browser.value_or(QString());
    co_return browser.has_value();
}

std::optional<SystemBrowserLauncher::PrivateWindowCommand> SystemBrowserLauncher::privateWindowCommand(
    const QString &desktopEntry)
{
    QString name = desktopEntry.trimmed().toLower();
    if (name.endsWith(QStringLiteral(".desktop")))
        name.chop(8);
    for (const KnownBrowser &browser : knownBrowsers) {
        if (name == QLatin1String(browser.entryPrefix))
            return PrivateWindowCommand {
                QString::fromLatin1(browser.program), {QString::fromLatin1(browser.privateOption)}};
    }
    return std::nullopt;
}

bool SystemBrowserLauncher::open(const QUrl &url, BrowserSession session)
{
    if (session == BrowserSession::Ephemeral) {
        // "firefox-esr.desktop" or "/usr/bin/firefox": the name tells the browser. A program found
        // by the check is started itself; a desktop entry's browser is looked up by name.
        const QFileInfo found(*m_browser);
        if (const std::optional<PrivateWindowCommand> command = privateWindowCommand(found.fileName())) {
            const bool isProgram = found.isFile() && found.isExecutable() && found.suffix() != QLatin1String("desktop");
            const QString program
                = isProgram ? found.absoluteFilePath() : QStandardPaths::findExecutable(command->program);
            if (!program.isEmpty()
                && QProcess::startDetached(
                    program, command->optionsBeforeUrl + QStringList {url.toString(QUrl::FullyEncoded)}))
                return true;
        }
    }
    return QDesktopServices::openUrl(url);
}

} // namespace account
