/*
 * Parses comma-separated page lists and stops at the first bad item, so after a false result the
 * caller's container may already hold the items before it.
 */
#include "DemoFaults.h"

#include <QStringList>

namespace demo {

namespace {

bool positive(const QString &text, int &out)
{
    bool ok = false;
    out = text.trimmed().toInt(&ok);
    return ok && out > 0;
}

} // namespace

bool DemoFaults::parsePages(const QString &text, QSet<int> &pages)
{
    // Empty parts are skipped, so an empty text succeeds and adds nothing, and "3,,5" reads as 3
    // and 5.
    for (const QString &item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        int page = 0;
        if (!positive(item, page))
            return false;
        pages.insert(page);
    }
    return true;
}

bool DemoFaults::parseFailingPages(const QString &text, QMap<int, int> &pages)
{
    for (const QString &item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char(':'));
        int page = 0, status = 0;
        if (parts.size() != 2 || !positive(parts[0], page) || !positive(parts[1], status) || status < 400
            || status > 599)
            return false;
        // A page named twice keeps its last status: "7:503,7:429" leaves 429.
        pages.insert(page, status);
    }
    return true;
}

} // namespace demo
