/*
 * Turns counts, dates and the catalogue's state into the sentences of the browsing screens. The
 * functions keep no state: the caller passes in the current moment, so equal input gives equal
 * text under the same translation. Count texts go through one helper that picks singular or
 * plural, and the status line borrows the relative time phrase for its refresh date.
 */
#include "BrowsingTexts.h"

#include <QCoreApplication>

namespace screens {

namespace {

QString browsingTr(const char *text)
{
    return QCoreApplication::translate("screens", text);
}

// "1 <singular>" or "<n> <plural>".
QString counted(qint64 count, const char *singular, const char *plural)
{
    return (count == 1 ? browsingTr(singular) : browsingTr(plural)).arg(count);
}

} // namespace

QString exploreCountTitle(qsizetype loadedCount, qsizetype shownCount)
{
    // Tests what is loaded, not what is shown: 40 loaded with no match gives "0 Lernits", while an
    // empty store gives the bare word.
    if (loadedCount == 0)
        return browsingTr("Lernits");
    return counted(shownCount, "%1 Lernit", "%1 Lernits");
}

QString exploreCountAccessibleName(qsizetype loadedCount, qsizetype shownCount)
{
    if (loadedCount == 0)
        return browsingTr("Lernits catalogue");
    return counted(shownCount, "%1 Lernit shown", "%1 Lernits shown");
}

std::optional<QString> exploreStatusLine(const CatalogueStatus &status, const QDateTime &now)
{
    // The settled query decides whether this form applies, but the learner's own typing is quoted.
    // The typed text is inserted last, so a "%1" inside it is not taken for a placeholder.
    if (!status.settledQuery.isEmpty())
        return browsingTr("of %1 matching “%2”").arg(status.loadedCount).arg(status.typedText.trimmed());
    if (status.isRefreshing)
        return browsingTr("Refreshing…");
    if (status.loadedCount > 0) {
        // An unknown total is treated like a complete catalogue. With 40 loaded, a total of 120
        // gives "Showing 40 of 120 available", and a total of 40 gives the refresh time.
        if (!status.totalCount || *status.totalCount == status.loadedCount) {
            if (!status.lastUpdated)
                return std::nullopt;
            return browsingTr("Last refreshed %1").arg(relativeTimePhrase(*status.lastUpdated, now));
        }
        return browsingTr("Showing %1 of %2 available").arg(status.loadedCount).arg(*status.totalCount);
    }
    if (status.isLoading)
        return browsingTr("Loading catalogue…");
    return browsingTr("Browse the Varnel catalogue");
}

QString exploreNoResultsTitle(const QString &typedText)
{
    return browsingTr("No Lernits match “%1”").arg(typedText.trimmed());
}

QString coursesCountTitle(qsizetype loadedCount, qsizetype shownCount)
{
    if (loadedCount == 0)
        return browsingTr("Courses");
    return counted(shownCount, "%1 Course", "%1 Courses");
}

QString lernitCountText(qint64 count)
{
    return counted(count, "%1 Lernit", "%1 Lernits");
}

QString componentCountText(qint64 count)
{
    return counted(count, "%1 component", "%1 components");
}

QString relativeTimePhrase(const QDateTime &moment, const QDateTime &now)
{
    // secsTo returns 0 when either moment is invalid, so that case reads "now" as well.
    const qint64 seconds = moment.secsTo(now);
    const qint64 magnitude = seconds < 0 ? -seconds : seconds;
    struct Unit
    {
        qint64 seconds;
        const char *singular;
        const char *plural;
    };
    // Must stay ordered from largest to smallest, since the first unit that fits wins. Division
    // drops the remainder: 13 days give "1 week", and 364 days give "12 months".
    static constexpr Unit units[] = {
        {365 * 86400, "%1 year", "%1 years"},
        {30 * 86400, "%1 month", "%1 months"},
        {7 * 86400, "%1 week", "%1 weeks"},
        {86400, "%1 day", "%1 days"},
        {3600, "%1 hour", "%1 hours"},
        {60, "%1 minute", "%1 minutes"},
        {1, "%1 second", "%1 seconds"},
    };
    if (magnitude == 0)
        return browsingTr("now");
    for (const Unit &unit : units) {
        if (magnitude >= unit.seconds) {
            const QString amount = counted(magnitude / unit.seconds, unit.singular, unit.plural);
            return seconds >= 0 ? browsingTr("%1 ago").arg(amount) : browsingTr("in %1").arg(amount);
        }
    }
    return browsingTr("now");
}

} // namespace screens
