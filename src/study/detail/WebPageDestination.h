#pragma once

// One address to open outside the app. Two destinations are equal when their addresses are.

#include <QUrl>

namespace study {

struct WebPageDestination
{
    QUrl url;

    bool operator==(const WebPageDestination &) const = default;
};

} // namespace study
