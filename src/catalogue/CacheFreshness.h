#pragma once

// Whether something fetched at `fetchedAt` is still fresh at `now`: strictly less than `interval`
// seconds old. A fetch time in the future counts as fresh. Internal to the catalogue library.

#include <QDateTime>

namespace catalogue::detail {

inline bool isYoungerThan(const QDateTime &fetchedAt, const QDateTime &now, double interval)
{
    return double(fetchedAt.msecsTo(now)) / 1000.0 < interval;
}

} // namespace catalogue::detail
