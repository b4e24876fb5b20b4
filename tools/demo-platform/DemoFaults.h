#pragma once

// DemoFaults: how the demo platform misbehaves on purpose, page by page of the Lernit catalogue:
// slower answers, error statuses (429 with a Retry-After, 5xx), or no answer at all.
// Thread: a plain value.

#include <QMap>
#include <QSet>
#include <QString>

#include <chrono>

namespace demo {

struct DemoFaults
{
    std::chrono::milliseconds pageDelay {0}; // before every Lernit page
    QSet<int> slowPages; // these wait slowDelay more
    std::chrono::milliseconds slowDelay {2000};
    QMap<int, int> failingPages; // page -> status answered instead (429, 500, 503, ...)
    int failCount = -1; // how many times each failing page fails; -1: every time
    QString retryAfter; // the Retry-After of a 429; none when empty
    QSet<int> stalledPages; // accepted and never answered

    // Reads "3,5,9" into pages and "7:503,9:429" into failing pages; false on anything else.
    static bool parsePages(const QString &text, QSet<int> &pages);
    static bool parseFailingPages(const QString &text, QMap<int, int> &pages);
};

} // namespace demo
