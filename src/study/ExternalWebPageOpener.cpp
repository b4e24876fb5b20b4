/*
 * Passes a destination's address to ui::openExternalUrl as soon as it is set and empties the slot
 * first, so setting the same page again opens it again.
 */
#include "ExternalWebPageOpener.h"

#include "ui/ExternalUrlOpener.h"

namespace study {

ExternalWebPageOpener::ExternalWebPageOpener(QObject *parent) : QObject(parent) { }

void ExternalWebPageOpener::setDestination(std::optional<WebPageDestination> destination)
{
    if (destination == m_destination)
        return;
    m_destination = std::move(destination);
    if (!m_destination)
        return;
    const QUrl url = m_destination->url;
    m_destination.reset();
    ui::openExternalUrl(url);
}

} // namespace study
