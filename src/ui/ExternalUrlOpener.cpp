/*
 * Hands an address to the installed opener or, without one, to a detached task that asks the
 * desktop. For http and https that task first awaits a browser lookup; a missing browser and a
 * refused openUrl both end in reportNotOpened. An installed opener bypasses all of this, the
 * failure report included.
 */
#include "ExternalUrlOpener.h"

#include "core/DetachedTasks.h"

#include <QCoroTask>
#include <QDesktopServices>

namespace ui {

namespace {

ExternalUrlOpener g_opener;
ExternalUrlFailureReporter g_failureReporter;
std::optional<core::WebBrowserLookupSettings> g_lookup;

void reportNotOpened(const QUrl &url)
{
    if (g_failureReporter)
        g_failureReporter(url);
}

bool isWebAddress(const QUrl &url)
{
    return url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
}

// Started and left to run: it holds nothing but the address and reads only this file's settings.
QCoro::Task<> openWithDesktop(QUrl url)
{
    if (isWebAddress(url)) {
        // Copied before the await, so settings replaced during the lookup do not affect it.
        const core::WebBrowserLookupSettings lookup = g_lookup.value_or(core::WebBrowserLookupSettings {});
        const std::optional<QString> browser = co_await core::findWebBrowser(lookup);
        if (!browser) {
            reportNotOpened(url);
            co_return;
        }
    }
    if (!QDesktopServices::openUrl(url))
        reportNotOpened(url);
}

} // namespace

void openExternalUrl(const QUrl &url)
{
    if (g_opener)
        g_opener(url);
    else
        core::startDetached(openWithDesktop(url));
}

ExternalUrlOpener setExternalUrlOpener(ExternalUrlOpener opener)
{
    // The previous opener is handed back so that a caller can put it back afterwards.
    return std::exchange(g_opener, std::move(opener));
}

ExternalUrlFailureReporter setExternalUrlFailureReporter(ExternalUrlFailureReporter reporter)
{
    return std::exchange(g_failureReporter, std::move(reporter));
}

void setWebBrowserLookupSettings(std::optional<core::WebBrowserLookupSettings> settings)
{
    g_lookup = std::move(settings);
}

QString addressNotOpenedText(const QUrl &url)
{
    // The display form leaves out a password contained in the address.
    const QString address = url.toDisplayString();
    if (isWebAddress(url))
        return QStringLiteral(
            "No web browser on this computer could open \u201C%1\u201D. Install one, such as Firefox, "
            "and try again.")
            .arg(address);
    return QStringLiteral("Nothing on this computer could open \u201C%1\u201D.").arg(address);
}

} // namespace ui
