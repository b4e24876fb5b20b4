#pragma once

// ExternalWebPageOpener: opens a destination outside the app once it is set, then sets itself back
// to none, so setting the same page again opens it again. Setting none opens nothing, and only
// http and https addresses with a host are handed to the desktop. Never fails.
// Thread: GUI thread.

#include "WebPageDestination.h"

#include <QObject>

#include <optional>

namespace study {

class ExternalWebPageOpener : public QObject
{
    Q_OBJECT
public:
    explicit ExternalWebPageOpener(QObject *parent = nullptr);

    const std::optional<WebPageDestination> &destination() const { return m_destination; }
    void setDestination(std::optional<WebPageDestination> destination);

private:
    std::optional<WebPageDestination> m_destination;
};

} // namespace study
