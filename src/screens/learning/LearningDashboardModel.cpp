/*
 * Turns stored learning data into what a dashboard shows: counts, lists of Lernits to continue or
 * reopen, and the texts and symbols for them. Progress counts come from the position store, while
 * records and statistics come from the learning store. The two list methods match stored ids with
 * catalogue entries through a Lookup and leave out the ids that do not resolve. The static methods
 * depend only on their arguments, so callers can pass in statistics they already hold.
 */
#include "LearningDashboardModel.h"

#include "learning/LearningPositionStore.h"
#include "learning/LearningStore.h"
#include "learning/PlaybackTime.h"

#include <QDateTime>
#include <QSet>
#include <QUuid>

#include <algorithm>

namespace screens {

LearningDashboardModel::LearningDashboardModel(LearnerLernitSources sources, learning::LearningPositionStore &positions)
    : m_sources(sources), m_positions(positions)
{ }

qsizetype LearningDashboardModel::openedCount() const
{
    return m_positions.progressCounts().started;
}

qsizetype LearningDashboardModel::completedCount() const
{
    return m_positions.progressCounts().completed;
}

qsizetype LearningDashboardModel::inProgressCount() const
{
    const learning::LearningPositionStore::ProgressCounts counts = m_positions.progressCounts();
    // With 5 started and 2 completed this gives 3; should completed ever exceed started, the
    // result is 0 and not a negative count.
    return std::max<qsizetype>(counts.started - counts.completed, 0);
}

learning::LearningStatistics LearningDashboardModel::statistics() const
{
    return m_sources.learning.statistics();
}

// Stands in for a Lernit that has a position but no record. Each call makes a new id and time and
// nothing is saved here, so the id must not be used to recognise the Lernit later.
learning::LernitLearningRecord LearningDashboardModel::placeholderRecord(qint64 lernitID)
{
    return learning::LernitLearningRecord::make(lernitID, QUuid::createUuid(), QDateTime::currentDateTimeUtc());
}

// Goes through positions first, then through records marked in progress, listing each Lernit once.
// Positions for 7, 7 and 9 followed by records for 9 and 4 give 7, 9, 4, if all resolve. The
// position limit does not cap the second pass.
QList<LearningDashboardModel::ResolvedRecord> LearningDashboardModel::continueItems() const
{
    const LearnerLernitSources::Lookup lookup(m_sources);
    QList<ResolvedRecord> items;
    QSet<qint64> listed;
    for (const learning::ComponentLearningPosition &position : m_positions.recent(continuePositionLimit)) {
        // A Lernit can have several components with positions; the first one that recent() returns
        // is kept.
        if (listed.contains(position.lernitID))
            continue;
        std::optional<catalogue::Lernit> lernit = lookup.resolveLernit(position.lernitID);
        if (!lernit)
            continue;
        listed.insert(position.lernitID);
        const learning::LernitLearningRecord *record = lookup.record(position.lernitID);
        items.append({record ? *record : placeholderRecord(position.lernitID), *lernit, position});
    }
    QList<learning::LernitLearningRecord> inProgress
        = m_sources.learning.recordsWithStatus(learning::LernitLearningStatus::InProgress);
    // Newest change first; the stable sort keeps the store's order for equal times.
    std::stable_sort(inProgress.begin(), inProgress.end(),
        [](const auto &left, const auto &right) { return left.updatedAt > right.updatedAt; });
    for (const learning::LernitLearningRecord &record : inProgress) {
        if (listed.contains(record.lernitID))
            continue;
        std::optional<catalogue::Lernit> lernit = lookup.resolveLernit(record.lernitID);
        if (!lernit)
            continue;
        listed.insert(record.lernitID);
        // No position here: these Lernits are known only by their label, so there is no page or
        // time to resume from.
        items.append({record, *lernit, std::nullopt});
    }
    return items;
}

// The limit applies before the lookup, so unresolved ids make the list shorter and are not
// replaced by older ones.
QList<LearningDashboardModel::ResolvedRecord> LearningDashboardModel::recentItems() const
{
    const LearnerLernitSources::Lookup lookup(m_sources);
    QList<ResolvedRecord> items;
    for (const learning::LernitLearningRecord &record : m_sources.learning.recentlyOpened(recentLimit)) {
        if (std::optional<catalogue::Lernit> lernit = lookup.resolveLernit(record.lernitID))
            items.append({record, *lernit, std::nullopt});
    }
    return items;
}

int LearningDashboardModel::tileValue(Tile tile, const learning::LearningStatistics &statistics)
{
    switch (tile) {
    case Tile::Bookmarks:
        return statistics.bookmarkedCount;
    case Tile::Viewed:
        return statistics.openedCount;
    case Tile::Notes:
        // Leaves the switch for the return below, which gives the function a result for any value
        // of the enum.
        break;
    }
    return statistics.noteCount;
}

QString LearningDashboardModel::tileLabel(Tile tile, int value)
{
    switch (tile) {
    case Tile::Bookmarks:
        // Only 1 takes the singular, so 0 reads "Bookmarks".
        return value == 1 ? tr("Bookmark") : tr("Bookmarks");
    case Tile::Viewed:
        return tr("Viewed");
    case Tile::Notes:
        break;
    }
    return value == 1 ? tr("Note") : tr("Notes");
}

QString LearningDashboardModel::tileSymbol(Tile tile)
{
    switch (tile) {
    case Tile::Bookmarks:
        return QStringLiteral("bookmark.fill");
    case Tile::Viewed:
        return QStringLiteral("clock.arrow.circlepath");
    case Tile::Notes:
        break;
    }
    return QStringLiteral("note.text");
}

QString LearningDashboardModel::progressFootnote(const learning::LearningStatistics &statistics)
{
    QString text = tr("Counted from the videos and documents you opened in this app. Everything stays on this device.");
    // With 2 in progress and 1 completed the extra sentence says 3; with 0 it is left out.
    const int labelled = statistics.inProgressCount + statistics.completedCount;
    if (labelled >= 1)
        text += QLatin1Char(' ') + tr("You have also labelled %1 Lernits by hand.").arg(labelled);
    return text;
}

QString LearningDashboardModel::resumeText(const learning::ComponentLearningPosition &position)
{
    switch (position.kind) {
    case learning::LearningPositionKind::Document:
        // Page 1 is where a document opens anyway, so a resume text starts with page 2.
        if (position.documentPage && *position.documentPage >= 2)
            return tr("Resume on page %1").arg(*position.documentPage);
        break;
    case learning::LearningPositionKind::Video:
        // A video stopped within its first second counts as not started: 1.0 gives the general
        // text, 1.5 a time.
        if (position.videoResumeSeconds && *position.videoResumeSeconds > 1)
            return tr("Resume at %1").arg(learning::formatPlaybackTime(*position.videoResumeSeconds));
        break;
    case learning::LearningPositionKind::Other:
        break;
    }
    return tr("Ready to continue");
}

QString LearningDashboardModel::resumeSymbol(const learning::ComponentLearningPosition &position)
{
    // Other shares the document symbol.
    return position.kind == learning::LearningPositionKind::Video ? QStringLiteral("play.fill")
                                                                  : QStringLiteral("doc.richtext.fill");
}

} // namespace screens
