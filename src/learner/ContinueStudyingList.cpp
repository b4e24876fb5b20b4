#include "ContinueStudyingList.h"

#include "catalogue/CatalogStore.h"
#include "learning/LearningStore.h"

#include <QDateTime>
#include <QUuid>

#include <algorithm>
#include <cstring>

namespace learner {

namespace {

// The second part's order: newest update first, and records updated at the same moment in the
// order of the records list (as a stable sort by update leaves them).
bool comesBefore(qint64 updatedAt, qsizetype index, qint64 otherUpdatedAt, qsizetype otherIndex)
{
    return updatedAt != otherUpdatedAt ? updatedAt > otherUpdatedAt : index < otherIndex;
}

// Equal values, told from shared data where they share it: the store copies its list to change
// one record, so the texts and bytes of the records it left alone still share their data with the
// copies kept here, and comparing thousands of them by content would cost most of a redraw. Where
// the data is not shared the contents are compared, so the answer is always that of operator==.
template <typename T> bool same(const T &a, const T &b)
{
    return a.isSharedWith(b) || a == b;
}

// A copied date holds the same bits as its original (its short form, or a pointer to the same
// shared data); dates in a time zone are costly to compare by value, as each finds its offset.
bool same(const QDateTime &a, const QDateTime &b)
{
    static_assert(sizeof(QDateTime) == sizeof(void *));
    return std::memcmp(static_cast<const void *>(&a), static_cast<const void *>(&b), sizeof(QDateTime)) == 0 || a == b;
}

template <typename T> bool same(const std::optional<T> &a, const std::optional<T> &b)
{
    return a.has_value() == b.has_value() && (!a || same(*a, *b));
}

// The bindings name every field: a field added to the snapshot or the record stops this from
// compiling until it is compared here too.
bool sameSnapshot(const learning::LernitSnapshot &a, const learning::LernitSnapshot &b)
{
    const auto &[id, title, summary, description, image, imageURL, isLernit, instructorName] = a;
    return id == b.id && isLernit == b.isLernit && same(title, b.title) && same(summary, b.summary)
        && same(description, b.description) && same(image, b.image) && imageURL == b.imageURL
        && same(instructorName, b.instructorName);
}

bool sameRecord(const learning::LernitLearningRecord &a, const learning::LernitLearningRecord &b)
{
    const auto &[clientID, lernitID, isBookmarked, status, lastOpenedAt, typedNote, pencilDrawingData, lernitSnapshot,
        createdAt, updatedAt, revision, bookmarkUpdatedAt, statusUpdatedAt, noteUpdatedAt, drawingUpdatedAt,
        drawingFile]
        = a;
    return lernitID == b.lernitID && revision == b.revision && isBookmarked == b.isBookmarked && status == b.status
        && clientID == b.clientID && same(updatedAt, b.updatedAt) && same(createdAt, b.createdAt)
        && same(lastOpenedAt, b.lastOpenedAt) && same(bookmarkUpdatedAt, b.bookmarkUpdatedAt)
        && same(statusUpdatedAt, b.statusUpdatedAt) && same(noteUpdatedAt, b.noteUpdatedAt)
        && same(drawingUpdatedAt, b.drawingUpdatedAt) && drawingFile == b.drawingFile && same(typedNote, b.typedNote)
        && same(pencilDrawingData, b.pencilDrawingData) && lernitSnapshot.has_value() == b.lernitSnapshot.has_value()
        && (!lernitSnapshot || sameSnapshot(*lernitSnapshot, *b.lernitSnapshot));
}

} // namespace

ContinueStudyingList::ContinueStudyingList(LearnerLernitSources sources) : m_sources(sources) { }

learning::LernitLearningRecord ContinueStudyingList::placeholderRecord(qint64 lernitID)
{
    return learning::LernitLearningRecord::make(lernitID, QUuid::createUuid(), QDateTime::currentDateTimeUtc());
}

QList<ContinueStudyingList::Item> ContinueStudyingList::items(
    const QList<learning::ComponentLearningPosition> &newest, LearnerLernitSources::SnapshotLernits &rebuilt)
{
    if (&rebuilt != m_rebuilt || !update(newest))
        deriveAll(newest, rebuilt);
    return m_items;
}

QList<ContinueStudyingList::Item> ContinueStudyingList::derive(const LearnerLernitSources &sources,
    const QList<learning::ComponentLearningPosition> &newest, LearnerLernitSources::SnapshotLernits &rebuilt)
{
    ContinueStudyingList list(sources);
    return list.items(newest, rebuilt);
}

QList<ContinueStudyingList::Item> ContinueStudyingList::leadingItems(
    const QList<learning::ComponentLearningPosition> &newest) const
{
    QList<Item> items;
    QSet<qint64> listed;
    for (const learning::ComponentLearningPosition &position : newest) {
        if (listed.contains(position.lernitID))
            continue;
        std::optional<catalogue::Lernit> lernit = m_lookup->resolveLernit(position.lernitID);
        if (!lernit)
            continue;
        listed.insert(position.lernitID);
        const learning::LernitLearningRecord *record = m_lookup->record(position.lernitID);
        items.append({record ? *record : placeholderRecord(position.lernitID), std::move(*lernit), position});
    }
    return items;
}

void ContinueStudyingList::deriveAll(
    const QList<learning::ComponentLearningPosition> &newest, LearnerLernitSources::SnapshotLernits &rebuilt)
{
    ++m_fullDerivations;
    m_rebuilt = &rebuilt;
    m_records = m_sources.learning.records();
    m_catalogue = m_sources.catalog.lernits();
    m_offline = m_sources.offline.records();
    m_lookup.reset();
    m_lookup.emplace(m_sources, &rebuilt);
    m_recordsAreUnique = m_lookup->recordsAreUnique();
    m_items = leadingItems(newest);
    m_leading = m_items.size();
    QSet<qint64> listedFirst;
    for (const Item &item : std::as_const(m_items))
        listedFirst.insert(item.record.lernitID);

    // The Lernits are resolved once, in record order, and moved into their items after the sort.
    m_entries.clear();
    QList<catalogue::Lernit> lernits;
    std::vector<std::size_t> slots;
    for (qsizetype index = 0; index < m_records.size(); ++index) {
        const learning::LernitLearningRecord &record = m_records.at(index);
        if (record.status != learning::LernitLearningStatus::InProgress)
            continue;
        std::optional<catalogue::Lernit> lernit = m_lookup->resolveLernit(record.lernitID);
        if (!lernit)
            continue;
        m_entries.push_back(
            {record.updatedAt.toMSecsSinceEpoch(), index, record.lernitID, listedFirst.contains(record.lernitID)});
        lernits.append(std::move(*lernit));
    }
    std::vector<std::size_t> order(m_entries.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [this](std::size_t left, std::size_t right) {
        return comesBefore(
            m_entries[left].updatedAt, m_entries[left].index, m_entries[right].updatedAt, m_entries[right].index);
    });
    std::vector<Entry> sorted;
    sorted.reserve(order.size());
    m_items.reserve(m_items.size() + qsizetype(order.size()));
    for (const std::size_t i : order) {
        const Entry &entry = m_entries[i];
        sorted.push_back(entry);
        if (!entry.listedFirst)
            m_items.append({m_records.at(entry.index), std::move(lernits[qsizetype(i)]), std::nullopt});
    }
    m_entries = std::move(sorted);
}

bool ContinueStudyingList::update(const QList<learning::ComponentLearningPosition> &newest)
{
    if (!m_lookup || !m_recordsAreUnique || !m_catalogue.isSharedWith(m_sources.catalog.lernits())
        || !m_offline.isSharedWith(m_sources.offline.records()))
        return false;
    const QList<learning::LernitLearningRecord> &records = m_sources.learning.records();
    if (records.size() < m_records.size())
        return false;
    // The records keep their places (a change replaces a record, a new one comes last): only the
    // ones that differ are looked at again.
    QList<qsizetype> changed;
    if (!records.isSharedWith(m_records)) {
        for (qsizetype index = 0; index < m_records.size(); ++index) {
            const learning::LernitLearningRecord &now = records.at(index);
            const learning::LernitLearningRecord &before = m_records.at(index);
            if (now.lernitID != before.lernitID)
                return false;
            if (sameRecord(now, before))
                continue;
            changed.append(index);
            if (changed.size() > incrementalLimit)
                return false;
        }
        if (records.size() - m_records.size() + changed.size() > incrementalLimit)
            return false;
        for (qsizetype index = m_records.size(); index < records.size(); ++index) {
            if (m_lookup->record(records.at(index).lernitID))
                return false; // a second record for one Lernit
            changed.append(index);
        }
        if (records.size() != m_records.size()) {
            m_lookup.reset();
            m_lookup.emplace(m_sources, m_rebuilt);
            m_recordsAreUnique = m_lookup->recordsAreUnique();
            if (!m_recordsAreUnique)
                return false;
        }
    }

    // The Lernits that came into or left the part the positions put first are taken out with the
    // changed records, and come back in their places once the new first part is known.
    QSet<qint64> before;
    for (qsizetype i = 0; i < m_leading; ++i)
        before.insert(m_items.at(i).record.lernitID);
    m_items.remove(0, m_leading);
    m_leading = 0;
    QList<Item> leading = leadingItems(newest);
    QSet<qint64> listedFirst;
    for (const Item &item : std::as_const(leading))
        listedFirst.insert(item.record.lernitID);
    QSet<qint64> dirty;
    for (const qint64 lernitID : std::as_const(before)) {
        if (!listedFirst.contains(lernitID))
            dirty.insert(lernitID);
    }
    for (const qint64 lernitID : std::as_const(listedFirst)) {
        if (!before.contains(lernitID))
            dirty.insert(lernitID);
    }
    for (const qsizetype index : std::as_const(changed))
        dirty.insert(records.at(index).lernitID);
    for (const qint64 lernitID : std::as_const(dirty))
        removeEntry(lernitID);
    for (const qint64 lernitID : std::as_const(dirty)) {
        if (const learning::LernitLearningRecord *record = m_lookup->record(lernitID))
            insertEntry(*record, qsizetype(record - records.constData()), listedFirst);
    }
    for (qsizetype i = leading.size() - 1; i >= 0; --i)
        m_items.prepend(std::move(leading[i]));
    m_leading = leading.size();
    m_records = records;
    return true;
}

qsizetype ContinueStudyingList::shownBefore(std::size_t entry) const
{
    return qsizetype(std::count_if(
        m_entries.begin(), m_entries.begin() + qsizetype(entry), [](const Entry &e) { return !e.listedFirst; }));
}

void ContinueStudyingList::removeEntry(qint64 lernitID)
{
    const auto found = std::find_if(
        m_entries.begin(), m_entries.end(), [lernitID](const Entry &e) { return e.lernitID == lernitID; });
    if (found == m_entries.end())
        return;
    if (!found->listedFirst)
        m_items.remove(m_leading + shownBefore(std::size_t(found - m_entries.begin())));
    m_entries.erase(found);
}

void ContinueStudyingList::insertEntry(
    const learning::LernitLearningRecord &record, qsizetype recordIndex, const QSet<qint64> &listedFirst)
{
    if (record.status != learning::LernitLearningStatus::InProgress)
        return;
    std::optional<catalogue::Lernit> lernit = m_lookup->resolveLernit(record.lernitID);
    if (!lernit)
        return;
    const Entry entry {
        record.updatedAt.toMSecsSinceEpoch(), recordIndex, record.lernitID, listedFirst.contains(record.lernitID)};
    const auto place = std::find_if(m_entries.begin(), m_entries.end(),
        [&entry](const Entry &e) { return comesBefore(entry.updatedAt, entry.index, e.updatedAt, e.index); });
    const std::size_t at = std::size_t(place - m_entries.begin());
    m_entries.insert(place, entry);
    if (!entry.listedFirst)
        m_items.insert(m_leading + shownBefore(at), {record, std::move(*lernit), std::nullopt});
}

} // namespace learner
