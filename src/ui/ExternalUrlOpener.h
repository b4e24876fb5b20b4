#pragma once

// Opening an address outside the app (the desktop's browser or default application). Every link
// of the app goes through openExternalUrl, so tests can see what would be opened without starting
// a browser.
//
// The desktop's opener first checks that a browser handles web addresses (core::findWebBrowser):
// xdg-open starts fine even when nothing does, and the learner would wait for a page that never
// comes. When nothing could open the address, the failure reporter is told (the main window shows
// addressNotOpenedText). Thread: GUI thread; the check runs as a task of its own that touches only
// this file's settings.

#include "core/WebBrowserLookup.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace ui {

using ExternalUrlOpener = std::function<void(const QUrl &)>;
using ExternalUrlFailureReporter = std::function<void(const QUrl &)>;

void openExternalUrl(const QUrl &url);
// Replaces the opener (nullptr restores the desktop's); returns the previous one.
ExternalUrlOpener setExternalUrlOpener(ExternalUrlOpener opener);
// Replaces the reporter of addresses nothing could open; returns the previous one.
ExternalUrlFailureReporter setExternalUrlFailureReporter(ExternalUrlFailureReporter reporter);
// Where the desktop's opener looks for a browser (none: this process's desktop); for tests.
void setWebBrowserLookupSettings(std::optional<core::WebBrowserLookupSettings> settings);

// What the learner is told when nothing could open `url`.
QString addressNotOpenedText(const QUrl &url);

} // namespace ui
