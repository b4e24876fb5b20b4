#pragma once

// The texts of the browsing screens that depend on numbers, dates or the search, in one place:
// the Explore screen's count title and status line, the Courses heading, the card counts, and the
// relative phrasing of a past moment.
// Thread: any; plain functions.

#include <QDateTime>
#include <QString>

#include <optional>

namespace screens {

struct CatalogueStatus
{
    qsizetype loadedCount = 0; // every Lernit the store holds
    std::optional<qint64> totalCount; // what the platform says it has
    bool isLoading = false;
    bool isRefreshing = false;
    std::optional<QDateTime> lastUpdated;
    QString settledQuery; // folded; empty when no search is active
    QString typedText; // the search text as typed
};

// "1 Lernit" / "%1 Lernits" with the number shown, or "Lernits" while the store holds none.
QString exploreCountTitle(qsizetype loadedCount, qsizetype shownCount);
// "%1 Lernits shown", or "Lernits catalogue" while the store holds none.
QString exploreCountAccessibleName(qsizetype loadedCount, qsizetype shownCount);
// The first rule that applies: the search form, "Refreshing…", "Last refreshed …", nothing,
// "Showing %1 of %2 available", "Loading catalogue…", "Browse the Varnel catalogue".
std::optional<QString> exploreStatusLine(const CatalogueStatus &status, const QDateTime &now);
// "No Lernits match “%1”" with the typed text trimmed.
QString exploreNoResultsTitle(const QString &typedText);

// "%1 Courses" with the number shown, or "Courses" while the store holds none.
QString coursesCountTitle(qsizetype loadedCount, qsizetype shownCount);
// "1 Lernit" or "%1 Lernits" (also for 0).
QString lernitCountText(qint64 count);
// "1 component" or "%1 components" (also for 0).
QString componentCountText(qint64 count);

// A past (or future) moment relative to now in full words: "now", "5 minutes ago", "in 2 hours",
// "1 day ago", "3 weeks ago", "1 year ago".
QString relativeTimePhrase(const QDateTime &moment, const QDateTime &now);

} // namespace screens
