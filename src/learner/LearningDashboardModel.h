#pragma once

// LearningDashboardModel: what the Learning screen shows, derived from the stores each time it is
// asked (nothing is cached): the progress counts and footnote, the three count tiles, the
// Continue studying list (the 12 newest unfinished positions, one per Lernit, then the in-progress
// records newest update first) and the Recently viewed list (the 6 latest opened records whose
// Lernit resolves), with the resume text of a position. derive() gives all of it from one pass
// over each store, for a redraw; the single accessors give the same values one at a time.
// Continue studying is the exception to "nothing is cached": it is kept and updated where the
// records changed (see ContinueStudyingList), always equal to the list derived from nothing.
//
// Thread: GUI thread. The stores are not owned and must outlive the model.

#include "learner/ContinueStudyingList.h"
#include "learner/LearnerLernitSources.h"
#include "learning/ComponentLearningPosition.h"
#include "learning/LearningStatistics.h"
#include "learning/LernitLearningRecord.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

#include <optional>

namespace learning {
class LearningPositionStore;
}

namespace learner {

class LearningDashboardModel
{
    Q_DECLARE_TR_FUNCTIONS(LearningDashboardModel)
public:
    // One card of either list; its identity is record.lernitID.
    using ResolvedRecord = ContinueStudyingList::Item;

    enum class Tile { Bookmarks, Viewed, Notes };
    static constexpr std::array allTiles {Tile::Bookmarks, Tile::Viewed, Tile::Notes};

    static constexpr qsizetype continuePositionLimit = 12;
    static constexpr qsizetype recentLimit = 6;

    LearningDashboardModel(LearnerLernitSources sources, learning::LearningPositionStore &positions);

    const LearnerLernitSources &sources() const { return m_sources; }
    std::optional<catalogue::Lernit> resolveLernit(qint64 lernitID) const { return m_sources.resolveLernit(lernitID); }

    // Opened (live positions) and completed; in progress is never below 0.
    qsizetype openedCount() const;
    qsizetype completedCount() const;
    qsizetype inProgressCount() const;
    learning::LearningStatistics statistics() const;

    QList<ResolvedRecord> continueItems() const;
    QList<ResolvedRecord> recentItems() const;

    // Everything one redraw shows.
    struct Derived
    {
        qsizetype openedCount = 0;
        qsizetype completedCount = 0;
        qsizetype inProgressCount = 0;
        learning::LearningStatistics statistics;
        QList<ResolvedRecord> continuing;
        QList<ResolvedRecord> recent;
    };
    Derived derive() const;

    static int tileValue(Tile tile, const learning::LearningStatistics &statistics);
    // "Bookmark"/"Bookmarks", "Viewed", "Note"/"Notes".
    static QString tileLabel(Tile tile, int value);
    static QString tileSymbol(Tile tile);
    // The first sentence, and the count of Lernits labelled by hand when there is one.
    static QString progressFootnote(const learning::LearningStatistics &statistics);
    static QString resumeText(const learning::ComponentLearningPosition &position);
    static QString resumeSymbol(const learning::ComponentLearningPosition &position);
    // A record for a position whose Lernit has none: never stored.
    static learning::LernitLearningRecord placeholderRecord(qint64 lernitID);

    // Continue studying derived from nothing kept; the list continueItems() keeps up to date is
    // always equal to it.
    QList<ResolvedRecord> continueItemsFromScratch() const;
    // How many times Continue studying was derived from nothing.
    qsizetype fullContinueDerivations() const { return m_continue.fullDerivations(); }

private:
    QList<ResolvedRecord> recentItems(const LearnerLernitSources::Lookup &lookup) const;

    LearnerLernitSources m_sources;
    learning::LearningPositionStore &m_positions;
    // Kept across derivations (one entry per Lernit shown from its record's copy).
    mutable LearnerLernitSources::SnapshotLernits m_rebuilt;
    // A redraw after a small change updates Continue studying rather than deriving it again.
    mutable ContinueStudyingList m_continue;
};

} // namespace learner
