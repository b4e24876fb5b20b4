#include "ExternalWebPageOpener.h"

#include "LernitStudyRules.h"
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
    // Only web pages leave the app: a file, script or custom-scheme address is never handed over.
    if (LernitStudyRules::isOutsideWebAddress(url))
        ui::openExternalUrl(url);
}

} // namespace study
