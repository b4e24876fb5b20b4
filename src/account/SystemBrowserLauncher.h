#pragma once

// SystemBrowserLauncher: the desktop's web browser. A shared session goes through
// QDesktopServices (xdg-open); an ephemeral one starts the default browser with its private-window
// option when the browser is one we know (Firefox, Chromium and its relatives), and otherwise also
// uses QDesktopServices and relies on the page's forced login.
//
// Thread: GUI thread. The URL travels as one argument of the browser process, never through a shell.

#include "BrowserLauncher.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace account {

class SystemBrowserLauncher : public BrowserLauncher
{
public:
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
    static QString defaultBrowserEntry();
};

} // namespace account
