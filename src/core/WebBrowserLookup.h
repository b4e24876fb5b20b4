#pragma once

// findWebBrowser: whether anything on this desktop would show an https address, found the way
// xdg-open looks: the default handler of x-scheme-handler/https (asked of xdg-mime, whose answer
// counts only when its desktop entry exists), else a browser program: the entries of $BROWSER,
// then x-www-browser and the common browsers. Starting xdg-open succeeds even when nothing handles
// the address, so callers ask this first and tell the learner when the answer is none.
//
// Asked again on every call: a browser installed while the app runs counts at once.
// Thread: GUI thread; xdg-mime runs as a child process that is awaited, never waited for
// (it takes about half a second on a busy machine). Cancellation: none; xdg-mime gets 5 seconds.

#include <QCoroTask>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace core {

struct WebBrowserLookupSettings
{
    // The environment xdg-mime runs in and whose XDG folders and $BROWSER are read.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Folders searched for browser programs; none: the environment's PATH.
    std::optional<QStringList> programFolders;
};

// The handler's desktop entry file or program path, or none when nothing would open the address.
QCoro::Task<std::optional<QString>> findWebBrowser(WebBrowserLookupSettings settings = {});

} // namespace core
