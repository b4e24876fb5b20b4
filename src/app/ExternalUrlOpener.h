#pragma once

// Opening an address outside the app (the desktop's browser or default application). Every link
// of the app goes through openExternalUrl, so tests can see what would be opened without starting
// a browser. Thread: GUI thread.

#include <QUrl>

#include <functional>

namespace app {

using ExternalUrlOpener = std::function<void(const QUrl &)>;

void openExternalUrl(const QUrl &url);
// Replaces the opener (nullptr restores the desktop's); returns the previous one.
ExternalUrlOpener setExternalUrlOpener(ExternalUrlOpener opener);

} // namespace app
