#pragma once

// ContinueStudyingList: the Continue studying list of the Learning screen (the newest unfinished
// positions, one per Lernit, then the in-progress records newest update first), kept from one
// derivation to the next. A derivation after a small change to the learning records touches only
// the records that changed and the Lernits the positions put first; any other change (the
// catalogue, the saved details, records removed or reordered, many records at once) derives the
// whole list again. Either way the list is the one a full derivation gives.
//
// Thread: GUI thread. The stores behind the sources are not owned and must outlive the value.

#include "learner/LearnerLernitSources.h"
#include "learning/ComponentLearningPosition.h"
#include "learning/OfflineLibrary.h"

#include <QList>
#include <QSet>

#include <optional>
#include <vector>

namespace learner {

class ContinueStudyingList
{
public:
    struct Item
    {
        learning::LernitLearningRecord record; // the stored record, or an unsaved placeholder
        catalogue::Lernit lernit;
        std::optional<learning::ComponentLearningPosition> position; // only for resume cards
    };
    // Past this many changed records the whole list is derived again.
    static constexpr qsizetype incrementalLimit = 64;

    explicit ContinueStudyingList(LearnerLernitSources sources);
    // A copy starts with nothing kept.
    ContinueStudyingList(const ContinueStudyingList &other) : ContinueStudyingList(other.m_sources) { }
    ContinueStudyingList &operator=(const ContinueStudyingList &) = delete;

    // The list for `newest` (the newest unfinished positions, newest first) and the records as
    // they are now. `rebuilt` keeps the Lernits rebuilt from records' copies.
    QList<Item> items(
        const QList<learning::ComponentLearningPosition> &newest, LearnerLernitSources::SnapshotLernits &rebuilt);
    // The same list derived from nothing kept; for comparison.
    static QList<Item> derive(const LearnerLernitSources &sources,
        const QList<learning::ComponentLearningPosition> &newest, LearnerLernitSources::SnapshotLernits &rebuilt);
    // The lookup the last list was derived with; valid until the stores publish a change.
    const LearnerLernitSources::Lookup &lookup() const { return *m_lookup; }
    // How many derivations started over; for tests and benchmarks.
    qsizetype fullDerivations() const { return m_fullDerivations; }

    static learning::LernitLearningRecord placeholderRecord(qint64 lernitID);

private:
    // An in-progress record whose Lernit resolves, in the order of the list's second part.
    struct Entry
    {
        qint64 updatedAt = 0;
        qsizetype index = 0; // in the records list
        qint64 lernitID = 0;
        bool listedFirst = false; // shown among the positions' Lernits, so not again
    };

    void deriveAll(
        const QList<learning::ComponentLearningPosition> &newest, LearnerLernitSources::SnapshotLernits &rebuilt);
    bool update(const QList<learning::ComponentLearningPosition> &newest);
    QList<Item> leadingItems(const QList<learning::ComponentLearningPosition> &newest) const;
    void removeEntry(qint64 lernitID);
    void insertEntry(
        const learning::LernitLearningRecord &record, qsizetype recordIndex, const QSet<qint64> &listedFirst);
    qsizetype shownBefore(std::size_t entry) const;

    LearnerLernitSources m_sources;
    // The source lists this state was derived from (shared copies: any change to them detaches).
    QList<learning::LernitLearningRecord> m_records;
    QList<catalogue::Lernit> m_catalogue;
    QList<learning::OfflineRecord> m_offline;
    std::optional<LearnerLernitSources::Lookup> m_lookup;
    bool m_recordsAreUnique = false; // checked when the lookup is made, against the records then
    LearnerLernitSources::SnapshotLernits *m_rebuilt = nullptr;
    std::vector<Entry> m_entries;
    qsizetype m_leading = 0; // items of m_items that come from positions
    QList<Item> m_items;
    qsizetype m_fullDerivations = 0;
};

} // namespace learner
