/*
 * Sends a URL to a replaceable opener held in one process-wide variable, or to QDesktopServices
 * while that is empty.
 */
#include "ExternalUrlOpener.h"

#include <QDesktopServices>

namespace app {

namespace {
ExternalUrlOpener g_opener;
}

void openExternalUrl(const QUrl &url)
{
    if (g_opener)
        g_opener(url);
    else
        QDesktopServices::openUrl(url);
}

ExternalUrlOpener setExternalUrlOpener(ExternalUrlOpener opener)
{
    // Handing back the old opener lets a test restore it afterwards.
    return std::exchange(g_opener, std::move(opener));
}

} // namespace app
