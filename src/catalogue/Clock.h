#pragma once

// Clock: where the catalogue's freshness rules and Retry-After dates read the time. The stores and
// the client take one so that tests can fix the time; an empty Clock means the system's.
// Thread: the function must be callable from the thread that owns the object given it.

#include <QDateTime>

#include <functional>

namespace catalogue {

using Clock = std::function<QDateTime()>;

// The clock itself when set, else one that reads the system time in UTC.
inline Clock orSystemClock(Clock clock)
{
    if (clock)
        return clock;
    return [] { return QDateTime::currentDateTimeUtc(); };
}

} // namespace catalogue
