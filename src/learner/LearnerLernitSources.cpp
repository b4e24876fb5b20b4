/*
 * Finds Lernits by id and brings the copies in the learning records up to date. The functions for
 * a single id search the stores directly, while Lookup first builds hash indexes of list positions
 * and then reads the stores' own lists through them, so its answers hold only as long as those
 * lists stay as they were. The snapshot walk builds one Lookup, gathers the Lernits whose copies
 * differ, and awaits the store once, after the loop over the records has ended.
 */
#include "LearnerLernitSources.h"

#include "catalogue/CatalogStore.h"
#include "learning/LearningStore.h"
#include "learning/LernitSnapshot.h"
#include "learning/OfflineLibrary.h"

#include <QPointer>

namespace learner {

std::optional<catalogue::Lernit> LearnerLernitSources::catalogueOrSavedLernit(qint64 lernitID) const
{
    for (const catalogue::Lernit &lernit : catalog.lernits()) {
        if (lernit.id() == lernitID)
            return lernit;
    }
    if (const std::optional<learning::OfflineRecord> saved = offline.record(lernitID))
        return saved->lernit;
    return std::nullopt;
}

std::optional<catalogue::Lernit> LearnerLernitSources::resolveLernit(qint64 lernitID) const
{
    if (std::optional<catalogue::Lernit> found = catalogueOrSavedLernit(lernitID))
        return found;
    return learning.savedLernit(lernitID);
}

// Keeps one entry per id and replaces it when the given copy differs from the one it was built
// from. The reference points into the hash, so a later call that inserts or replaces an entry can
// invalidate it; copy the Lernit before calling again.
const catalogue::Lernit &LearnerLernitSources::SnapshotLernits::lernitOf(const learning::LernitSnapshot &snapshot)
{
    auto found = m_entries.find(snapshot.id);
    if (found == m_entries.end())
        found = m_entries.insert(snapshot.id, Entry {snapshot, snapshot.toLernit()});
    else if (!(found->snapshot == snapshot))
        *found = Entry {snapshot, snapshot.toLernit()};
    return found->lernit;
}

LearnerLernitSources::Lookup::Lookup(const LearnerLernitSources &sources, SnapshotLernits *rebuilt)
    : m_sources(sources), m_rebuilt(rebuilt)
{
    // QHash::insert replaces the value of a key already present, so walking each list from its end
    // leaves the lowest index: for ids 7, 9, 7 the key 7 gets 2 and then 0. This matches the
    // forward search of the function for a single id.
    const QList<catalogue::Lernit> &lernits = sources.catalog.lernits();
    for (qsizetype i = lernits.size() - 1; i >= 0; --i)
        m_catalogue.insert(lernits[i].id(), i); // the first match wins
    const QList<learning::OfflineRecord> &saved = sources.offline.records();
    for (qsizetype i = saved.size() - 1; i >= 0; --i)
        m_offline.insert(saved[i].lernit.id(), i);
    const QList<learning::LernitLearningRecord> &records = sources.learning.records();
    for (qsizetype i = records.size() - 1; i >= 0; --i)
        m_records.insert(records[i].lernitID, i);
}

const catalogue::Lernit *LearnerLernitSources::Lookup::catalogueOrSavedLernit(qint64 lernitID) const
{
    // The pointer leads into the store's own list, so it must not be kept across a change to that
    // store.
    if (const auto found = m_catalogue.constFind(lernitID); found != m_catalogue.constEnd())
        return &m_sources.catalog.lernits().at(*found);
    if (const auto found = m_offline.constFind(lernitID); found != m_offline.constEnd())
        return &m_sources.offline.records().at(*found).lernit;
    return nullptr;
}

std::optional<catalogue::Lernit> LearnerLernitSources::Lookup::resolveLernit(qint64 lernitID) const
{
    if (const catalogue::Lernit *found = catalogueOrSavedLernit(lernitID))
        return *found;
    if (const learning::LernitLearningRecord *stored = record(lernitID); stored && stored->lernitSnapshot)
        return m_rebuilt ? m_rebuilt->lernitOf(*stored->lernitSnapshot) : stored->lernitSnapshot->toLernit();
    return std::nullopt;
}

const learning::LernitLearningRecord *LearnerLernitSources::Lookup::record(qint64 lernitID) const
{
    const auto found = m_records.constFind(lernitID);
    return found == m_records.constEnd() ? nullptr : &m_sources.learning.records().at(*found);
}

bool LearnerLernitSources::Lookup::recordsAreUnique() const
{
    // Records with the same id share one key, so three records for two Lernits give sizes 2 and 3.
    return m_records.size() == m_sources.learning.records().size();
}

QCoro::Task<int> LearnerLernitSources::refreshSnapshots(LearnerLernitSources sources)
{
    // The refresh may suspend this coroutine; the QPointer turns null if the catalogue store is
    // destroyed meanwhile, and the walk then ends before using its reference. The outcome of the
    // refresh is not looked at: the walk goes on with whatever the catalogue holds.
    const QPointer<catalogue::CatalogStore> catalog(&sources.catalog);
    co_await sources.catalog.refresh(catalogue::Force::No);
    if (!catalog)
        co_return 0;
    co_return co_await storeSnapshots(sources);
}

QCoro::Task<int> LearnerLernitSources::storeSnapshots(LearnerLernitSources sources)
{
    const QPointer<learning::LearningStore> store(&sources.learning);
    // Only the copies that differ are handed to the store, so an unchanged record costs no write.
    QList<catalogue::Lernit> changed;
    const Lookup lookup(sources);
    for (const learning::LernitLearningRecord &record : sources.learning.records()) {
        const catalogue::Lernit *lernit = lookup.catalogueOrSavedLernit(record.lernitID);
        if (!lernit)
            continue;
        if (record.lernitSnapshot == learning::LernitSnapshot::of(*lernit))
            continue;
        changed.append(*lernit);
    }
    if (changed.isEmpty() || !store)
        co_return 0;
    // One change and one write of learning.json for all of them; a refused write stores none.
    const core::Result<int, learning::LearningPersistenceError> stored
        = co_await store->saveSnapshots(std::move(changed));
    // A refused write also gives 0, so a caller cannot tell it from a walk that found nothing to
    // change.
    co_return stored ? *stored : 0;
}

} // namespace learner
