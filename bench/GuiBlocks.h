#pragma once

// The longest time the GUI thread went without turning its event loop while some work ran: a 1 ms
// timer measures the gaps between its turns until the work says it is done.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace bench {

// `block` was started when the work began (before its first synchronous part); turns the event loop
// until `done` and gives the longest gap in milliseconds.
inline double longestBlockUntil(QElapsedTimer &block, const bool &done)
{
    double longest = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, double(block.nsecsElapsed()) / 1e6);
        block.restart();
    });
    ticker.start();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return std::max(longest, double(block.nsecsElapsed()) / 1e6);
}

} // namespace bench
