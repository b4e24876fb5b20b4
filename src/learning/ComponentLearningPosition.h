#pragma once

// Where the learner stands in one component: a resume point of a video or a page of a document,
// how far they came, whether it counts as completed (by progress or by their own mark), and
// when it was last opened. A value; equality compares every field (a NaN never equals, but no
// change rule stores one).
//
// The apply… functions change the position in place for one report at the date `now` and tell
// whether anything changed; a change that reports false has left the position exactly as it was.

#include "LearningPositionKey.h"
#include "LearningPositionKind.h"
#include "catalogue/LernitComponent.h"
#include "core/JsonRead.h"

#include <QDateTime>
#include <QJsonObject>
#include <QUuid>

#include <optional>

namespace learning {

struct ComponentLearningPosition
{
    QUuid clientID;
    std::optional<qint64> courseID;
    qint64 lernitID = 0;
    qint64 componentID = 0;
    LearningPositionKind kind = LearningPositionKind::Other;
    QString componentType;
    std::optional<QString> contentVersion;
    std::optional<double> videoResumeSeconds;
    std::optional<double> videoFurthestSeconds;
    std::optional<double> videoDurationSeconds;
    std::optional<qint64> documentPage;
    std::optional<qint64> documentPageCount;
    QDateTime lastOpenedAt;
    std::optional<bool> manualCompletion;
    bool derivedCompletion = false;
    QDateTime createdAt;
    QDateTime updatedAt;
    qint64 revision = 0;
    std::optional<QDateTime> deletedAt;

    // A new position for a component opened at `now`: nothing measured yet, revision 0.
    static ComponentLearningPosition make(const LearningPositionKey &key, const catalogue::LernitComponent &component,
        const QUuid &clientID, const QDateTime &now);

    LearningPositionKey key() const { return {courseID, lernitID, componentID}; }
    bool isLive() const { return !deletedAt.has_value(); }
    // The learner's mark when set, otherwise the completion reached by progress.
    bool isComplete() const { return manualCompletion.value_or(derivedCompletion); }
    // 0 … 1 for progress bars (videos by the furthest point), none when nothing is known.
    std::optional<double> progressFraction() const;

    bool applyVideoProgress(double seconds, std::optional<double> durationSeconds, const QDateTime &now);
    bool applyDocumentPage(qint64 page, std::optional<qint64> pageCount, const QDateTime &now);
    bool applyManualCompletion(std::optional<bool> value, const QDateTime &now);
    // The component is being opened: a different content version starts the progress over.
    bool applyOpened(const catalogue::LernitComponent &component, const QDateTime &now);
    // Turns derived completion on when the threshold is reached; it never turns it off.
    bool updateDerivedCompletion();

    // Undoes what a free-form change must not do: which position it is (identifier, key,
    // creation, component type) comes back from `before`; video times that are not finite (or
    // are negative) become 0, and an invalid duration gives way to the one before.
    void restoreInvariants(const ComponentLearningPosition &before);

    QJsonObject toJson() const;
    static core::json::Read<ComponentLearningPosition> fromJson(const QJsonValue &value);

    bool operator==(const ComponentLearningPosition &) const = default;
};

// One position per key (higher revision, then later updatedAt, then the earlier in the list
// wins), ordered by storage key.
QList<ComponentLearningPosition> normalisedPositions(const QList<ComponentLearningPosition> &positions);
// Positions ordered by storage key, compared as text.
void sortByStorageKey(QList<ComponentLearningPosition> &positions);

} // namespace learning
