/*
 * Maps a component and its addresses to one surface, testing for video, PDF, local file and web
 * address in that order.
 */
#include "StudySurfaceChoice.h"

namespace study {

namespace {

bool isPlayableAddress(const QUrl &url)
{
    if (url.isLocalFile())
        return true;
    // An http address fails here although isWebAddress() accepts it, so a video offered only over
    // http ends as Unsupported.
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && !url.host().isEmpty();
}

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("https") || scheme == QLatin1String("http")) && !url.host().isEmpty();
}

} // namespace

StudySurfaceChoice StudySurfaceChoice::choose(
    const catalogue::LernitComponent &component, const std::optional<QUrl> &localURL)
{
    if (component.isVideo()) {
        const std::optional<QUrl> video = localURL ? localURL
            : component.streamURL                  ? component.streamURL
                                                   : component.downloadURL;
        // The first address present decides: if it is not playable, neither the next address nor
        // the browser is tried. Only a video without any address goes on to the tests below.
        if (video)
            return isPlayableAddress(*video) ? StudySurfaceChoice {Kind::Video, *video} : StudySurfaceChoice {};
    }
    if (component.isPDF())
        return {Kind::Document, {}};
    if (localURL)
        return localURL->isLocalFile() ? StudySurfaceChoice {Kind::QuickLook, *localURL} : StudySurfaceChoice {};
    if (const std::optional<QUrl> page = component.streamURL ? component.streamURL : component.downloadURL)
        return isWebAddress(*page) ? StudySurfaceChoice {Kind::WebPage, *page} : StudySurfaceChoice {};
    return {};
}

} // namespace study
