#pragma once

// The one rule for addresses the offline stores fetch from: https with a host. Pure function.

#include <QUrl>

namespace learning {

inline bool isSecureFetchURL(const QUrl &url)
{
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
        && !url.host().isEmpty();
}

} // namespace learning
