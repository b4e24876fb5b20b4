/*
 * Keeps the list of learning records in memory and carries out its changes as coroutines. An
 * operation that changes the list waits for its turn in m_turns, works on a copy, hands that copy
 * to the single writer thread, and replaces m_records and emits recordsChanged only when the write
 * succeeded. The turn is held across the write, so the next operation starts from the outcome of
 * the one before. Since the store can be destroyed during a wait, a QPointer is tested after it
 * before members are used. The queries read m_records directly and take no turn.
 */
#include "LearningStore.h"

#include "LearningFolder.h"
#include "Revision.h"
#include "core/DetachedTasks.h"
#include "core/OffThread.h"

#include <QDir>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <vector>

namespace learning {

using core::Result;

namespace {

// Both forms can be read. A file of this version still has to be upgraded after loading, because
// its drawings have to move into files of their own; new lists are written as currentVersion.
constexpr qint64 firstVersion = 1;
constexpr qint64 currentVersion = 2;

// Gives "no drawing" a single form. Without it, saving empty bytes on a record that has no drawing
// would compare as a difference and cause a needless write.
std::optional<QByteArray> drawingOrNone(const std::optional<QByteArray> &drawing)
{
    return drawing && !drawing->isEmpty() ? drawing : std::nullopt;
}

// Plain functions for the writer thread (no lambda inside a co_await: see core/OffThread.h).
LearningRecordFiles::Loaded loadFiles(LearningRecordFiles files)
{
    return files.load(firstVersion);
}

// The arguments are taken by value, so the job works on its own copies while the GUI thread goes
// on reading the store's members.
LearningRecordFiles::Saved saveChange(LearningRecordFiles files, LearningRecordFiles::Change change)
{
    return files.save(change);
}

Result<void, QString> upgradeFiles(LearningRecordFiles files, QList<LernitLearningRecord> records)
{
    return files.upgrade(records);
}

Result<void, core::FileError> removeFolder(LearningRecordFiles files)
{
    return files.removeFolder();
}

} // namespace

// m_files is built from m_drawingsDirectory, so that member must stay declared before m_files in
// the class: members are initialised in declaration order, not in the order written here.
LearningStore::LearningStore(
    const std::optional<QString> &baseDirectory, LearningClock now, IdentifierMaker makeClientID, QObject *parent)
    : LearningFileStore(baseDirectory,
        {QStringLiteral("learning.json"), QStringLiteral("records"), {firstVersion, currentVersion}, currentVersion},
        std::move(now), std::move(makeClientID), parent),
      m_drawingsDirectory(QDir(learningRootDirectory(baseDirectory)).filePath(QStringLiteral("drawings"))),
      m_files(file(), LearningDrawingFiles(m_drawingsDirectory), acceptedVersions(), currentVersion)
{
    // One thread makes the pool serial, as LearningRecordFiles needs. It must be set before the
    // load starts the first job.
    m_writer.setMaxThreadCount(1);
    // The load holds the first turn from here on; it ends by itself.
    core::startDetached(load());
}

LearningStore::~LearningStore() = default;

// Waits by queueing for a turn behind the load and giving it back at once. Changes queued earlier
// are waited for as well. If the store is gone after the wait, its lock is gone too, so nothing is
// released.
QCoro::Task<> LearningStore::whenLoaded()
{
    if (m_loaded)
        co_return;
    const QPointer<LearningStore> self(this);
    co_await m_turns.take();
    if (self)
        m_turns.release();
}

QCoro::Task<> LearningStore::load()
{
    const QPointer<LearningStore> self(this);
    co_await m_turns.take();
    LearningRecordFiles::Loaded loaded = co_await core::awaitFuture(QtConcurrent::run(&m_writer, &loadFiles, m_files));
    if (!self)
        co_return;
    // Noted before the next line moves the loaded value away; reading the version afterwards would
    // look at a moved-from object.
    const bool firstVersionFile = loaded.reading.version == firstVersion;
    if (applyLoaded(std::move(loaded)) && firstVersionFile) {
        // The drawings move out of the file into files of their own, then the list is saved in
        // the current form. The first failure stops the upgrade and leaves the old file as it was.
        const Result<void, QString> upgraded
            = co_await core::awaitFuture(QtConcurrent::run(&m_writer, &upgradeFiles, m_files, m_records));
        if (!self)
            co_return;
        if (!upgraded)
            block(LearningPersistenceError::migrationFailed(upgraded.error()));
    }
    // Set on failure too: a refused or damaged file, or a failed upgrade, still ends the load, and
    // those waiting for it must go on. The signals come before the release, so a change started
    // from a directly connected slot queues behind the load.
    m_loaded = true;
    Q_EMIT loadedChanged();
    if (!m_records.isEmpty())
        Q_EMIT recordsChanged();
    m_turns.release();
}

bool LearningStore::applyLoaded(LearningRecordFiles::Loaded loaded)
{
    if (!acceptDocument(std::move(loaded.reading)))
        return false;
    // Only the reading was moved out above; damage, records and drawingFailure are still intact. A
    // damaged list leaves m_records empty, and the false returned here also keeps load() from
    // upgrading the file.
    if (loaded.damage) {
        quarantine(*loaded.damage);
        return false;
    }
    m_records = std::move(loaded.records);
    if (loaded.drawingFailure) {
        // The records after this one keep what the file gave them; the store stays readable.
        block(LearningPersistenceError::drawingReadFailed(loaded.drawingFailure->first, loaded.drawingFailure->second));
    }
    return true;
}

std::optional<LernitLearningRecord> LearningStore::record(qint64 lernitID) const
{
    for (const LernitLearningRecord &r : m_records) {
        if (r.lernitID == lernitID)
            return r;
    }
    return std::nullopt;
}

QList<LernitLearningRecord> LearningStore::recentlyOpened(qsizetype limit) const
{
    if (limit < 1)
        return {};
    // Only the newest `limit` are copied: the Learning screen asks on every redraw, over thousands.
    // The dates are compared as milliseconds (all are UTC instants), far cheaper than as dates.
    struct Opened
    {
        qint64 openedAt;
        qint64 updatedAt;
        const LernitLearningRecord *record;
    };
    // The entries point into m_records. That holds because nothing here changes the list or
    // suspends before the chosen records are copied out.
    std::vector<Opened> opened;
    for (const LernitLearningRecord &r : m_records) {
        if (r.lastOpenedAt)
            opened.push_back({r.lastOpenedAt->toMSecsSinceEpoch(), r.updatedAt.toMSecsSinceEpoch(), &r});
    }
    // A total order (one record per Lernit), so picking the first few needs no stable sort.
    const auto newer = [](const Opened &a, const Opened &b) {
        if (a.openedAt != b.openedAt)
            return a.openedAt > b.openedAt;
        if (a.updatedAt != b.updatedAt)
            return a.updatedAt > b.updatedAt;
        return a.record->lernitID < b.record->lernitID;
    };
    // Capped at the number of opened records, so the sort never runs past the end. With limit 3
    // and 5000 opened records three are put in order; with limit 10 and 4 opened records all four
    // are.
    const auto kept = opened.begin() + std::min<qsizetype>(limit, qsizetype(opened.size()));
    std::partial_sort(opened.begin(), kept, opened.end(), newer);
    QList<LernitLearningRecord> newest;
    newest.reserve(kept - opened.begin());
    for (auto it = opened.begin(); it != kept; ++it)
        newest.append(*it->record);
    return newest;
}

QList<LernitLearningRecord> LearningStore::recordsWithStatus(LernitLearningStatus status) const
{
    QList<LernitLearningRecord> found;
    std::copy_if(m_records.cbegin(), m_records.cend(), std::back_inserter(found),
        [status](const LernitLearningRecord &r) { return r.status == status; });
    return found;
}

LearningStatistics LearningStore::statistics() const
{
    LearningStatistics s;
    for (const LernitLearningRecord &r : m_records) {
        ++s.recordCount;
        s.bookmarkedCount += r.isBookmarked;
        s.notStartedCount += r.status == LernitLearningStatus::NotStarted;
        s.inProgressCount += r.status == LernitLearningStatus::InProgress;
        s.completedCount += r.status == LernitLearningStatus::Completed;
        s.openedCount += r.lastOpenedAt.has_value();
        const bool typed = r.hasTypedNote();
        const bool drawing = r.hasDrawing();
        s.typedNoteCount += typed;
        s.drawingCount += drawing;
        // Counts a record once even when it has both kinds. One record with text, one with a
        // drawing and one with both give typedNoteCount 2, drawingCount 2 and noteCount 3.
        s.noteCount += typed || drawing;
    }
    return s;
}

std::optional<catalogue::Lernit> LearningStore::savedLernit(qint64 lernitID) const
{
    const std::optional<LernitLearningRecord> found = record(lernitID);
    if (!found || !found->lernitSnapshot)
        return std::nullopt;
    return found->lernitSnapshot->toLernit();
}

// Not a coroutine itself: the snapshot is taken before mutate() can suspend, so the caller's
// Lernit need not outlive the call. Unlike the other edits this one does not call markChanged.
QCoro::Task<LearningStore::MutationResult> LearningStore::saveSnapshot(const catalogue::Lernit &lernit)
{
    const LernitSnapshot snapshot = LernitSnapshot::of(lernit);
    return mutate(snapshot.id, [snapshot](LernitLearningRecord &r, const QDateTime &) {
        if (snapshot.id != r.lernitID || r.lernitSnapshot == snapshot)
            return false;
        r.lernitSnapshot = snapshot;
        return true;
    });
}

QCoro::Task<Result<int, LearningPersistenceError>> LearningStore::saveSnapshots(QList<catalogue::Lernit> lernits)
{
    const QPointer<LearningStore> self(this);
    co_await m_turns.take();
    if (!self)
        co_return core::fail(LearningPersistenceError::writesBlocked());
    // Asked after the wait, not before it, because the load or a change that ran in the meantime
    // may have altered the answer. Leaving early must still release the turn, or the operations
    // behind it would wait forever.
    if (std::optional<LearningPersistenceError> refused = refusal()) {
        m_turns.release();
        co_return core::fail(*refused);
    }
    const QDateTime now = this->now();
    // Compared against the records as they are at this turn, so a change that came in between is
    // neither lost nor counted twice.
    QList<LernitLearningRecord> changedList = m_records;
    // Maps a Lernit id to its index in changedList. Indexes stay valid while records are appended,
    // whereas pointers or references could dangle when the list grows.
    QHash<qint64, qsizetype> positions;
    positions.reserve(changedList.size());
    for (qsizetype i = 0; i < changedList.size(); ++i)
        positions.insert(changedList.at(i).lernitID, i);
    QSet<qint64> changedIDs;
    for (const catalogue::Lernit &lernit : std::as_const(lernits)) {
        LernitSnapshot snapshot = LernitSnapshot::of(lernit);
        const qint64 lernitID = snapshot.id;
        auto found = positions.constFind(lernitID);
        if (found == positions.constEnd()) {
            // A new record has no snapshot, so the comparison below finds a difference and the
            // record is counted as changed. Entering it in positions lets a repeated id reuse it
            // instead of appending a second one.
            changedList.append(LernitLearningRecord::make(lernitID, makeClientID(), now));
            found = positions.insert(lernitID, changedList.size() - 1);
        }
        LernitLearningRecord &record = changedList[*found];
        if (record.lernitSnapshot == snapshot)
            continue;
        record.lernitSnapshot = std::move(snapshot);
        // A set, so a repeated id counts once. For the ids 5, 5 and 7, where both copies for 5 are
        // new and the one for 7 is already stored, the result is 1.
        changedIDs.insert(lernitID);
    }
    if (changedIDs.isEmpty()) {
        m_turns.release();
        co_return 0;
    }

    LearningRecordFiles::Change job;
    // The remaining fields keep their defaults, so the job reports no changed drawing. changedList
    // itself is kept for publishing after the write.
    job.records = changedList;
    const LearningRecordFiles::Saved saved
        = co_await core::awaitFuture(QtConcurrent::run(&m_writer, &saveChange, m_files, std::move(job)));
    if (!self)
        co_return core::fail(LearningPersistenceError::writesBlocked());
    if (!saved.written) {
        // No drawing is part of this change, so there is nothing to put back.
        const LearningPersistenceError error = LearningPersistenceError::writeFailed(saved.written.error());
        setPersistenceError(error);
        m_turns.release();
        co_return core::fail(error);
    }
    m_records = std::move(changedList);
    Q_EMIT recordsChanged();
    m_turns.release();
    co_return int(changedIDs.size());
}

// Text and drawing are both replaced: passing no drawing removes the stored one, so a caller who
// edits just the text must pass the current drawing again. Each part gets its own date only if it
// differs, while markChanged runs once even when both do. The text is compared exactly, so a
// change of white space alone is saved too.
QCoro::Task<LearningStore::MutationResult> LearningStore::saveNote(
    qint64 lernitID, QString text, std::optional<QByteArray> drawing)
{
    return mutate(lernitID,
        [text = std::move(text), newDrawing = drawingOrNone(drawing)](LernitLearningRecord &r, const QDateTime &now) {
            const bool noteChanged = r.typedNote != text;
            const bool drawingChanged = r.pencilDrawingData != newDrawing;
            if (!noteChanged && !drawingChanged)
                return false;
            if (noteChanged) {
                r.typedNote = text;
                r.noteUpdatedAt = now;
            }
            if (drawingChanged) {
                r.pencilDrawingData = newDrawing;
                r.drawingUpdatedAt = now;
            }
            markChanged(r, now);
            return true;
        });
}

QCoro::Task<LearningStore::MutationResult> LearningStore::setBookmarked(qint64 lernitID, bool bookmarked)
{
    return mutate(lernitID, [bookmarked](LernitLearningRecord &r, const QDateTime &now) {
        if (r.isBookmarked == bookmarked)
            return false;
        r.isBookmarked = bookmarked;
        r.bookmarkUpdatedAt = now;
        markChanged(r, now);
        return true;
    });
}

QCoro::Task<LearningStore::MutationResult> LearningStore::markOpened(qint64 lernitID)
{
    return mutate(lernitID, [](LernitLearningRecord &r, const QDateTime &now) {
        // A second opening at the very same instant changes nothing and so costs no write.
        if (r.lastOpenedAt == now)
            return false;
        r.lastOpenedAt = now;
        markChanged(r, now);
        return true;
    });
}

QCoro::Task<LearningStore::MutationResult> LearningStore::setStatus(qint64 lernitID, LernitLearningStatus status)
{
    return mutate(lernitID, [status](LernitLearningRecord &r, const QDateTime &now) {
        if (r.status == status)
            return false;
        r.status = status;
        r.statusUpdatedAt = now;
        markChanged(r, now);
        return true;
    });
}

// Runs the edit on a copy of the record, so m_records needs no restoring when the edit reports no
// change or the write fails. The edit is called synchronously on the store's thread while the turn
// is held; it must return true for whatever it altered, since its edits are otherwise dropped.
QCoro::Task<LearningStore::MutationResult> LearningStore::mutate(qint64 lernitID, Change change)
{
    const QPointer<LearningStore> self(this);
    co_await m_turns.take();
    if (!self)
        co_return core::fail(LearningPersistenceError::writesBlocked());
    if (std::optional<LearningPersistenceError> refused = refusal()) {
        m_turns.release();
        co_return core::fail(*refused);
    }
    const QDateTime now = this->now();

    const auto found = std::find_if(m_records.cbegin(), m_records.cend(),
        [lernitID](const LernitLearningRecord &r) { return r.lernitID == lernitID; });
    const bool isNew = found == m_records.cend();
    LernitLearningRecord changed = isNew ? LernitLearningRecord::make(lernitID, makeClientID(), now) : *found;
    LearningRecordFiles::Change job;
    job.lernitID = lernitID;
    // Kept from before the edit, since the edit may replace the bytes; comparing the two
    // afterwards decides whether a drawing file has to be written or removed.
    const std::optional<QByteArray> previousDrawing = isNew ? std::nullopt : found->pencilDrawingData;
    job.previousDrawingFile = changed.drawingFile.name;
    const QUuid clientID = changed.clientID;
    const QDateTime createdAt = changed.createdAt;
    if (!change(changed, now)) {
        // A record made just above is dropped here as well, so an edit that leaves a fresh record
        // as it is does not create one. The caller gets success, without a signal.
        m_turns.release();
        co_return MutationResult();
    }
    // A change may edit anything but which record it is.
    changed.lernitID = lernitID;
    changed.clientID = clientID;
    changed.createdAt = createdAt;
    job.drawingDiffers = changed.pencilDrawingData != previousDrawing;
    job.drawing = changed.pencilDrawingData;
    // The file name is decided here, whatever the edit did to it. Replacing a drawing held in file
    // A gives the record a new name B, with A as previousDrawingFile; removing it gives an empty
    // name; unchanged bytes keep A.
    if (job.drawingDiffers) {
        const bool hasDrawing = changed.pencilDrawingData && !changed.pencilDrawingData->isEmpty();
        changed.drawingFile.name = hasDrawing ? LearningDrawingFiles::newFileName(lernitID) : QString();
        job.drawingFile = changed.drawingFile.name;
    } else {
        changed.drawingFile.name = job.previousDrawingFile;
    }
    // The index is taken from m_records, which has not changed since the search, and fits the copy
    // because both have the same order. Writing to the copy detaches it from the published list.
    job.records = m_records;
    if (isNew)
        job.records.append(changed);
    else
        job.records[found - m_records.cbegin()] = changed;

    // The job keeps its own copy of the list; the published one changes only once it is saved.
    QList<LernitLearningRecord> changedList = job.records;
    const LearningRecordFiles::Saved saved
        = co_await core::awaitFuture(QtConcurrent::run(&m_writer, &saveChange, m_files, std::move(job)));
    if (!self)
        co_return core::fail(LearningPersistenceError::writesBlocked());
    if (saved.written) {
        // The list is replaced before the signal so that slots read the new records, and the turn
        // is released last so that the next change builds on them.
        m_records = std::move(changedList);
        Q_EMIT recordsChanged();
        m_turns.release();
        co_return MutationResult();
    }

    // The previous drawing was never touched, so there is nothing to put back.
    const LearningPersistenceError error = LearningPersistenceError::writeFailed(saved.written.error());
    setPersistenceError(error);
    m_turns.release();
    co_return core::fail(error);
}

// Does not ask refusal(), so it also runs while changes are being refused. A failure is handed to
// the caller and, unlike a failed save, not stored as the persistence error.
QCoro::Task<Result<void, core::FileError>> LearningStore::reset()
{
    const QPointer<LearningStore> self(this);
    co_await m_turns.take();
    if (!self)
        co_return core::fail(core::FileError {QString(), QStringLiteral("The learning store was closed.")});
    const Result<void, core::FileError> removed
        = co_await core::awaitFuture(QtConcurrent::run(&m_writer, &removeFolder, m_files));
    // The folder work has already run by now, so its real outcome is returned even though the
    // store is gone.
    if (!self)
        co_return removed;
    if (removed) {
        const bool hadRecords = !m_records.isEmpty();
        m_records.clear();
        clearPersistenceState();
        if (hadRecords)
            Q_EMIT recordsChanged();
    }
    m_turns.release();
    co_return removed;
}

} // namespace learning
