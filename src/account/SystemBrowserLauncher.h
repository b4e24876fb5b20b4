#pragma once

// SystemBrowserLauncher: the desktop's web browser. Before a page is opened it checks that a
// browser handles https at all (core::findWebBrowser): xdg-open starts fine when nothing does, and
// the sign-in would wait for a page nobody sees. A shared session goes through
// QDesktopServices (xdg-open); an ephemeral one starts the browser that check found with its
// private-window option when it is one we know (Firefox, Chromium and its relatives), and otherwise
// also uses QDesktopServices and relies on the page's forced login.
//
// Thread: GUI thread. The URL travels as one argument of the browser process, never through a shell.

#include "BrowserLauncher.h"
#include "core/WebBrowserLookup.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace account {

class SystemBrowserLauncher : public BrowserLauncher
{
public:
    // `lookup` says where to look for a browser; tests point it at a desktop of their own.
    explicit SystemBrowserLauncher(core::WebBrowserLookupSettings lookup = {});

    QCoro::Task<bool> canOpenWebPages() override;
    bool open(const QUrl &url, BrowserSession session) override;

    struct PrivateWindowCommand
    {
        QString program;
        QStringList optionsBeforeUrl;
        bool operator==(const PrivateWindowCommand &) const = default;
    };
    // The private-window command for a desktop entry name such as "firefox-esr.desktop".
    static std::optional<PrivateWindowCommand> privateWindowCommand(const QString &desktopEntry);

private:
    core::WebBrowserLookupSettings m_lookup;
    // The browser the last check found (its desktop entry or program); shared with the check's
    // coroutine, which may finish after this object is gone.
    std::shared_ptr<QString> m_browser = std::make_shared<QString>();
};

} // namespace account
