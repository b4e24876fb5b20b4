#pragma once

// The learner's per-Lernit records (learning.json in the learning folder, drawings in its
// folder "drawings"). Every counted change is saved, then published: a mutation's task ends
// without error only once the change is on disk, and only then do records() and recordsChanged
// show it. Files of the first version are upgraded when they are loaded.
//
// The file work (reading, encoding, writing) runs on the store's own serial writer thread, so a
// change costs the GUI thread only the edit of its record. Loads, mutations and resets run one at
// a time in call order; a mutation called while another is being saved builds on its outcome.
// Construction starts the load and returns at once: records() is empty and isLoaded() false until
// it has ended (then loadedChanged, and recordsChanged when records were read).
//
// Thread: the thread that made it (the GUI thread in the app), whose event loop must run; its
// writer thread does the encoding and writing. Signals: recordsChanged after a change has been written (also after
// loading, and on reset); loadedChanged once; persistenceErrorChanged (inherited). A failed
// mutation leaves the records, and the drawing file, as they were. Destroying the store waits for
// a write in progress; mutations still waiting end with writesBlocked.

#include "LearningDrawingFiles.h"
#include "LearningFileStore.h"
#include "LearningRecordFiles.h"
#include "LearningStatistics.h"
#include "LernitLearningRecord.h"
#include "core/FileError.h"
#include "core/Result.h"
#include "core/TurnLock.h"

#include <QCoroTask>
#include <QList>
#include <QThreadPool>

#include <functional>
#include <optional>

namespace learning {

class LearningStore : public LearningFileStore
{
    Q_OBJECT
    Q_PROPERTY(QList<learning::LernitLearningRecord> records READ records NOTIFY recordsChanged)
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY loadedChanged)

public:
    using Change = std::function<bool(LernitLearningRecord &, const QDateTime &)>;
    using MutationResult = core::Result<void, LearningPersistenceError>;

    // baseDirectory none: the application's data folder; the files live in its "VarnelLearning".
    explicit LearningStore(const std::optional<QString> &baseDirectory = std::nullopt, LearningClock now = {},
        IdentifierMaker makeClientID = {}, QObject *parent = nullptr);
    ~LearningStore() override;

    bool isLoaded() const { return m_loaded; }
    // Ends when the load has ended (at once when it has).
    QCoro::Task<> whenLoaded();

    // All records: sorted by Lernit after loading, new ones appended.
    const QList<LernitLearningRecord> &records() const { return m_records; }
    const QString &drawingsDirectory() const { return m_drawingsDirectory; }

    std::optional<LernitLearningRecord> record(qint64 lernitID) const;
    // The Lernit rebuilt from the record's catalogue copy; none without record or copy.
    std::optional<catalogue::Lernit> savedLernit(qint64 lernitID) const;
    // Opened records, latest opening first (then latest update, then smaller Lernit id).
    QList<LernitLearningRecord> recentlyOpened(qsizetype limit) const;
    QList<LernitLearningRecord> recordsWithStatus(LernitLearningStatus status) const;
    LearningStatistics statistics() const;

    // Stores the Lernit's catalogue copy in its record; the record's revision and dates stay as
    // they are (a new record is created with revision 0).
    QCoro::Task<MutationResult> saveSnapshot(const catalogue::Lernit &lernit);
    // saveSnapshot for many Lernits as one change: every record whose copy differs gets the new
    // copy (records created when missing; a later Lernit with the same id wins), then one write
    // of learning.json and one recordsChanged. Gives how many records changed; none changed
    // writes nothing. A failed write stores none of them (the records stay as they were) and the
    // error is kept in persistenceError, as for a single mutation.
    QCoro::Task<core::Result<int, LearningPersistenceError>> saveSnapshots(QList<catalogue::Lernit> lernits);
    // Empty drawing bytes count as no drawing; the drawing file is written or deleted.
    QCoro::Task<MutationResult> saveNote(qint64 lernitID, QString text, std::optional<QByteArray> drawing);
    QCoro::Task<MutationResult> setBookmarked(qint64 lernitID, bool bookmarked);
    QCoro::Task<MutationResult> markOpened(qint64 lernitID);
    QCoro::Task<MutationResult> setStatus(qint64 lernitID, LernitLearningStatus status);
    // The general mutation: `change` edits the Lernit's record (a new one when there is none) at
    // the current date and tells whether it changed anything; nothing changed writes nothing.
    QCoro::Task<MutationResult> mutate(qint64 lernitID, Change change);

    // Deletes the whole learning folder (positions and bookmarks included: reset those stores
    // first) and empties the store; a failure changes nothing in memory.
    QCoro::Task<core::Result<void, core::FileError>> reset();

Q_SIGNALS:
    void recordsChanged();
    void loadedChanged();

private:
    QCoro::Task<> load();
    // Takes the read records when the file was accepted and decoded; false otherwise.
    bool applyLoaded(LearningRecordFiles::Loaded loaded);

    QString m_drawingsDirectory;
    LearningRecordFiles m_files;
    QList<LernitLearningRecord> m_records;
    bool m_loaded = false;
    // One load, mutation or reset at a time: co_await m_turns.take(), then m_turns.release().
    core::TurnLock m_turns;
    // Declared last: destroyed first, it waits for the write in progress.
    QThreadPool m_writer;
};

} // namespace learning
