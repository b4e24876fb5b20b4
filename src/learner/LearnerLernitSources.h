#pragma once

// LearnerLernitSources: where the learner's screens find a Lernit for an id: the catalogue's first
// Lernit with that id, else the saved details' Lernit, else the Lernit rebuilt from the copy kept
// in the learning record, else none (the item that asked is then left out of its list). The
// snapshot walk uses the first two only: a record's own copy is never a source for itself.
//
// It also holds the snapshot walk both screens run each time they come on screen: the catalogue
// is refreshed, then every learning record whose Lernit is found in the catalogue or the saved
// details gets a fresh copy of it; only changed copies are stored, all of them in one write of
// learning.json. A failed write stores none of them (the learning store keeps its own error); the
// next walk tries again.
//
// Thread: GUI thread. The stores are not owned and must outlive the value and its walk.

#include "catalogue/Lernit.h"
#include "learning/LernitLearningRecord.h"

#include <QCoroTask>
#include <QHash>

#include <optional>

namespace catalogue {
class CatalogStore;
}
namespace learning {
class LearningStore;
class OfflineLibrary;
} // namespace learning

namespace learner {

struct LearnerLernitSources
{
    catalogue::CatalogStore &catalog;
    learning::OfflineLibrary &offline;
    learning::LearningStore &learning;

    std::optional<catalogue::Lernit> resolveLernit(qint64 lernitID) const;
    // The catalogue's Lernit, else the saved details' one.
    std::optional<catalogue::Lernit> catalogueOrSavedLernit(qint64 lernitID) const;

    // The Lernits rebuilt from learning records' copies, kept from one lookup to the next: a
    // rebuilt Lernit derives its display texts from the markup, which costs far more than
    // comparing the copy it came from. An entry is used only while its copy is equal.
    class SnapshotLernits
    {
    public:
        const catalogue::Lernit &lernitOf(const learning::LernitSnapshot &snapshot);

    private:
        struct Entry
        {
            learning::LernitSnapshot snapshot;
            catalogue::Lernit lernit;
        };
        QHash<qint64, Entry> m_entries;
    };

    // The same resolution for many ids at once: every source is indexed once, so a list of n
    // items costs O(n) rather than a search of every source per item. Valid while the stores
    // publish no change. `rebuilt` (may be null; not owned) keeps the Lernits rebuilt from copies.
    class Lookup
    {
    public:
        explicit Lookup(const LearnerLernitSources &sources, SnapshotLernits *rebuilt = nullptr);
        std::optional<catalogue::Lernit> resolveLernit(qint64 lernitID) const;
        // The catalogue's Lernit, else the saved details' one (the snapshot walk's sources).
        const catalogue::Lernit *catalogueOrSavedLernit(qint64 lernitID) const;
        const learning::LernitLearningRecord *record(qint64 lernitID) const;
        // Whether no two learning records name the same Lernit; asked right after construction.
        bool recordsAreUnique() const;

    private:
        const LearnerLernitSources &m_sources;
        SnapshotLernits *m_rebuilt;
        QHash<qint64, qsizetype> m_catalogue;
        QHash<qint64, qsizetype> m_offline;
        QHash<qint64, qsizetype> m_records;
    };

    // The walk over the records as they are when it starts; gives how many copies it stored (0
    // when the write failed). Refreshes the catalogue first (not forced). The walk ends once the
    // changed copies are on disk or refused.
    static QCoro::Task<int> refreshSnapshots(LearnerLernitSources sources);
    // The walk alone, without the catalogue refresh.
    static QCoro::Task<int> storeSnapshots(LearnerLernitSources sources);
};

} // namespace learner
