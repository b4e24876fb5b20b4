/*
 * Computes the values of the learning dashboard on request, from the position store's progress
 * counts and the learning store's records and statistics. derive() gathers them in one pass and
 * lets the recent list reuse the lookup that the continue list has just brought up to date, so the
 * order of those two steps matters. The list functions share one cache of rebuilt Lernits, except
 * the one that derives from scratch. The static functions turn values already computed into
 * labels, symbols and sentences.
 */
#include "LearningDashboardModel.h"

#include "learning/LearningPositionStore.h"
#include "learning/LearningStore.h"
#include "learning/PlaybackTime.h"

#include <QDateTime>

#include <algorithm>

namespace learner {

// Members are initialised in the order of their declaration, so m_sources has to be declared
// before m_continue, which is built from it.
LearningDashboardModel::LearningDashboardModel(LearnerLernitSources sources, learning::LearningPositionStore &positions)
    : m_sources(sources), m_positions(positions), m_continue(m_sources)
{ }

qsizetype LearningDashboardModel::openedCount() const
{
    return m_positions.progressCounts().started;
}

qsizetype LearningDashboardModel::completedCount() const
{
    return m_positions.progressCounts().completed;
}

// Takes both numbers from one progressCounts() result. 5 started and 2 completed give 3; should
// completed ever exceed started, the result is 0 rather than negative.
qsizetype LearningDashboardModel::inProgressCount() const
{
    const learning::LearningPositionStore::ProgressCounts counts = m_positions.progressCounts();
    return std::max<qsizetype>(counts.started - counts.completed, 0);
}

learning::LearningStatistics LearningDashboardModel::statistics() const
{
    return m_sources.learning.statistics();
}

learning::LernitLearningRecord LearningDashboardModel::placeholderRecord(qint64 lernitID)
{
    return ContinueStudyingList::placeholderRecord(lernitID);
}

LearningDashboardModel::Derived LearningDashboardModel::derive() const
{
    Derived derived;
    const learning::LearningPositionStore::ProgressCounts counts = m_positions.progressCounts();
    derived.openedCount = counts.started;
    derived.completedCount = counts.completed;
    derived.inProgressCount = std::max<qsizetype>(counts.started - counts.completed, 0);
    derived.statistics = statistics();
    // Must come before the recent list: lookup() dereferences an optional that only items() fills,
    // so on a new model the reverse order would read an empty one.
    derived.continuing = continueItems();
    derived.recent = recentItems(m_continue.lookup());
    return derived;
}

QList<LearningDashboardModel::ResolvedRecord> LearningDashboardModel::continueItems() const
{
    // Passes the same m_rebuilt each time, because the kept list compares its address and starts a
    // full derivation when given another cache.
    return m_continue.items(m_positions.recent(continuePositionLimit), m_rebuilt);
}

// Uses a local cache and a temporary list, so the state kept for continueItems() is neither read
// nor changed. Placeholder records are made with a new UUID and the current time on each call, so
// those parts can differ between two otherwise equal lists.
QList<LearningDashboardModel::ResolvedRecord> LearningDashboardModel::continueItemsFromScratch() const
{
    LearnerLernitSources::SnapshotLernits rebuilt;
    return ContinueStudyingList::derive(m_sources, m_positions.recent(continuePositionLimit), rebuilt);
}

QList<LearningDashboardModel::ResolvedRecord> LearningDashboardModel::recentItems() const
{
    // Indexes every source again for this one call, which derive() avoids by passing the lookup it
    // already has.
    return recentItems(LearnerLernitSources::Lookup(m_sources, &m_rebuilt));
}

QList<LearningDashboardModel::ResolvedRecord> LearningDashboardModel::recentItems(
    const LearnerLernitSources::Lookup &lookup) const
{
    QList<ResolvedRecord> items;
    // The limit is applied by the store before the Lernits are resolved. A record whose Lernit is
    // not found is dropped without a replacement, so the list can come out shorter than
    // recentLimit.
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
    // Leaves the switch for the return below it, so a value outside the enumerators still gets a
    // result. Without a default label, compilers can warn when a new Tile is not handled here.
    case Tile::Notes:
        break;
    }
    return statistics.noteCount;
}

QString LearningDashboardModel::tileLabel(Tile tile, int value)
{
    // Only exactly 1 takes the singular, so 0 gives "Notes"; the label for Viewed does not depend
    // on the number.
    switch (tile) {
    case Tile::Bookmarks:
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
    // Adds up the learning statistics, not the position store's counts: 2 in progress and 3
    // completed give 5, and with 0 the second sentence is left out.
    const int labelled = statistics.inProgressCount + statistics.completedCount;
    if (labelled >= 1)
        text += QLatin1Char(' ') + tr("You have also labelled %1 Lernits by hand.").arg(labelled);
    return text;
}

// Names a place only when it is past the start: page 2 or later, or more than 1 second into a
// video. Page 1, exactly 1 second, a missing value and the kind Other all end at the general text.
QString LearningDashboardModel::resumeText(const learning::ComponentLearningPosition &position)
{
    switch (position.kind) {
    case learning::LearningPositionKind::Document:
        if (position.documentPage && *position.documentPage >= 2)
            return tr("Resume on page %1").arg(*position.documentPage);
        break;
    case learning::LearningPositionKind::Video:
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
    // Every kind except Video gets the document symbol, Other included.
    return position.kind == learning::LearningPositionKind::Video ? QStringLiteral("play.fill")
                                                                  : QStringLiteral("doc.richtext.fill");
}

} // namespace learner
