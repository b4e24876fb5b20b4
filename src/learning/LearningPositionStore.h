#pragma once

// Resume positions of every component the learner opened (positions.json in the learning
// folder). Progress reports arrive every second while a video plays, so ordinary reports write
// only when nothing was written yet in this run or the minimum write interval has passed since
// the last write; forced reports write at once, and flush() writes whatever is pending. There is
// no timer: a pending change is written by a later call or by flush().
//
// Thread: GUI thread only. Construction reads the file synchronously and never fails.
// Signals: positionsChanged whenever the list in memory changes (also for a change still
// pending); persistenceErrorChanged (inherited). The store flushes by itself when the
// application is about to quit; the viewer flushes when it closes or switches component, and the
// shell when the application stops being active.

#include "ComponentLearningPosition.h"
#include "LearningFileStore.h"
#include "core/FileError.h"
#include "core/Result.h"

#include <QList>

#include <functional>
#include <optional>

namespace learning {

class LearningPositionStore : public LearningFileStore
{
    Q_OBJECT
    Q_PROPERTY(QList<learning::ComponentLearningPosition> positions READ positions NOTIFY positionsChanged)

public:
    enum class Write { WhenDue, Now };
    using Change = std::function<bool(ComponentLearningPosition &, const QDateTime &)>;
    using PositionResult = core::Result<ComponentLearningPosition, LearningPersistenceError>;

    struct ProgressCounts
    {
        qsizetype started = 0; // positions not marked deleted
        qsizetype completed = 0; // of those, the complete ones
        bool operator==(const ProgressCounts &) const = default;
    };

    static constexpr double defaultMinimumWriteInterval = 5.0;

    // baseDirectory none: the application's data folder; the file lives in its "VarnelLearning".
    explicit LearningPositionStore(const std::optional<QString> &baseDirectory = std::nullopt, LearningClock now = {},
        IdentifierMaker makeClientID = {}, double minimumWriteInterval = defaultMinimumWriteInterval,
        QObject *parent = nullptr);

    // All positions, deleted-marked ones included: in key order after loading, new ones appended.
    const QList<ComponentLearningPosition> &positions() const { return m_positions; }
    bool hasUnwrittenChanges() const { return m_hasUnwrittenChanges; }
    const std::optional<QDateTime> &lastWriteAt() const { return m_lastWriteAt; }

    // Queries skip positions marked deleted.
    std::optional<ComponentLearningPosition> position(const LearningPositionKey &key) const;
    QList<ComponentLearningPosition> positionsForLernit(qint64 lernitID, std::optional<qint64> courseID) const;
    // Positions to continue, not complete, newest lastOpenedAt first (then newest updatedAt).
    QList<ComponentLearningPosition> recent(qsizetype limit) const;
    ProgressCounts progressCounts() const;

    // Each creates the position when its key has none, applies the report and writes as the
    // throttle says. The result is the position after the call. A refused or failed write gives
    // the error (a failed write of a change is also published and the change undone; a failed
    // forced write of pending changes when this call changed nothing is not published).
    PositionResult recordVideoProgress(const LearningPositionKey &key, const catalogue::LernitComponent &component,
        Write write, double seconds, std::optional<double> durationSeconds);
    PositionResult recordDocumentPage(const LearningPositionKey &key, const catalogue::LernitComponent &component,
        Write write, qint64 page, std::optional<qint64> pageCount);
    // The learner's mark is set on every course key of the Lernit component, and a position made
    // later for another course key starts with it: one component never reads completed in one
    // place and not completed in another because of the learner's own word.
    PositionResult setManualCompletion(const LearningPositionKey &key, const catalogue::LernitComponent &component,
        Write write, std::optional<bool> value);
    PositionResult update(
        const LearningPositionKey &key, const catalogue::LernitComponent &component, Write write, const Change &change);

    // Writes pending changes now; nothing pending writes nothing (also while blocked). A failure
    // keeps the changes pending and is not published.
    core::Result<void, LearningPersistenceError> flush();

    // Deletes positions.json (moved-aside copies stay) and forgets everything; a failure changes
    // nothing in memory.
    core::Result<void, core::FileError> reset();

public Q_SLOTS:
    // For connecting to "the application stops being active" and the like; the error is dropped
    // because the changes stay pending for the next write.
    void flushPending();

Q_SIGNALS:
    void positionsChanged();

private:
    void load();
    bool writeIsDue(const QDateTime &now) const;
    // A new position takes the learner's mark and, for the same content, the reached completion
    // of the component under the other course keys.
    void startFromSiblings(ComponentLearningPosition &fresh) const;
    static void spreadDerivedCompletion(
        QList<ComponentLearningPosition> &list, const ComponentLearningPosition &completed, const QDateTime &now);
    core::Result<void, QString> writeList(const QList<ComponentLearningPosition> &list);

    QList<ComponentLearningPosition> m_positions;
    qint64 m_minimumWriteIntervalMs;
    bool m_hasUnwrittenChanges = false;
    std::optional<QDateTime> m_lastWriteAt;
};

} // namespace learning
