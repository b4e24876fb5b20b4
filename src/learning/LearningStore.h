#pragma once

// The learner's per-Lernit records (learning.json in the learning folder, drawings in its
// folder "drawings"). Every counted change is written at once; when a mutation returns without
// error the change is on disk. Files of the first version are upgraded when they are loaded.
//
// Thread: GUI thread only. Construction reads the files synchronously and never fails.
// Signals: recordsChanged after a change has been written (also after loading an old file, and
// on reset); persistenceErrorChanged (inherited). A failed mutation leaves the records, and the
// drawing file, as they were.

#include "LearningDrawingFiles.h"
#include "LearningFileStore.h"
#include "LearningStatistics.h"
#include "LernitLearningRecord.h"
#include "core/FileError.h"
#include "core/Result.h"

#include <QList>

#include <functional>
#include <optional>

namespace learning {

class LearningStore : public LearningFileStore
{
    Q_OBJECT
    Q_PROPERTY(QList<learning::LernitLearningRecord> records READ records NOTIFY recordsChanged)

public:
    using Change = std::function<bool(LernitLearningRecord &, const QDateTime &)>;
    using MutationResult = core::Result<void, LearningPersistenceError>;

    // baseDirectory none: the application's data folder; the files live in its "VarnelLearning".
    explicit LearningStore(const std::optional<QString> &baseDirectory = std::nullopt, LearningClock now = {},
        IdentifierMaker makeClientID = {}, QObject *parent = nullptr);

    // All records: sorted by Lernit after loading, new ones appended.
    const QList<LernitLearningRecord> &records() const { return m_records; }
    const QString &drawingsDirectory() const { return m_drawings.directory(); }

    std::optional<LernitLearningRecord> record(qint64 lernitID) const;
    // The Lernit rebuilt from the record's catalogue copy; none without record or copy.
    std::optional<catalogue::Lernit> savedLernit(qint64 lernitID) const;
    // Opened records, latest opening first (then latest update, then smaller Lernit id).
    QList<LernitLearningRecord> recentlyOpened(qsizetype limit) const;
    QList<LernitLearningRecord> recordsWithStatus(LernitLearningStatus status) const;
    LearningStatistics statistics() const;

    // Stores the Lernit's catalogue copy in its record; the record's revision and dates stay as
    // they are (a new record is created with revision 0).
    MutationResult saveSnapshot(const catalogue::Lernit &lernit);
    // Empty drawing bytes count as no drawing; the drawing file is written or deleted.
    MutationResult saveNote(qint64 lernitID, const QString &text, const std::optional<QByteArray> &drawing);
    MutationResult setBookmarked(qint64 lernitID, bool bookmarked);
    MutationResult markOpened(qint64 lernitID);
    MutationResult setStatus(qint64 lernitID, LernitLearningStatus status);
    // The general mutation: `change` edits the Lernit's record (a new one when there is none) at
    // the current date and tells whether it changed anything; nothing changed writes nothing.
    MutationResult mutate(qint64 lernitID, const Change &change);

    // Deletes the whole learning folder (positions and bookmarks included: reset those stores
    // first) and empties the store; a failure changes nothing in memory.
    core::Result<void, core::FileError> reset();

signals:
    void recordsChanged();

private:
    void load();
    void readDrawings(QList<LernitLearningRecord> &records);
    void upgradeFromFirstVersion();
    core::Result<void, QString> saveList(const QList<LernitLearningRecord> &records) const;

    LearningDrawingFiles m_drawings;
    QList<LernitLearningRecord> m_records;
};

} // namespace learning
