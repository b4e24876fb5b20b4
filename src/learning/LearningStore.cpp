#include "LearningStore.h"

#include "LearningFolder.h"
#include "Revision.h"

#include <QDir>

#include <algorithm>

namespace learning {

using core::Result;

namespace {

constexpr qint64 firstVersion = 1;
constexpr qint64 currentVersion = 2;

std::optional<QByteArray> drawingOrNone(const std::optional<QByteArray> &drawing)
{
    return drawing && !drawing->isEmpty() ? drawing : std::nullopt;
}

} // namespace

LearningStore::LearningStore(
    const std::optional<QString> &baseDirectory, LearningClock now, IdentifierMaker makeClientID, QObject *parent)
    : LearningFileStore(baseDirectory,
        {QStringLiteral("learning.json"), QStringLiteral("records"), {firstVersion, currentVersion}, currentVersion},
        std::move(now), std::move(makeClientID), parent),
      m_drawings(QDir(learningRootDirectory(baseDirectory)).filePath(QStringLiteral("drawings")))
{
    load();
}

void LearningStore::load()
{
    std::optional<LoadedList<LernitLearningRecord>> loaded = loadList(&LernitLearningRecord::fromJson);
    if (!loaded)
        return;
    QList<LernitLearningRecord> normalised = normalisedRecords(loaded->items);
    if (loaded->version == firstVersion) {
        m_records = std::move(normalised);
        upgradeFromFirstVersion();
        return;
    }
    readDrawings(normalised);
    m_records = std::move(normalised);
}

void LearningStore::readDrawings(QList<LernitLearningRecord> &records)
{
    for (LernitLearningRecord &record : records) {
        Result<std::optional<QByteArray>, QString> drawing = m_drawings.read(record.lernitID);
        if (!drawing) {
            // The records after this one keep what the file gave them; the store stays readable.
            block(LearningPersistenceError::drawingReadFailed(record.lernitID, drawing.error()));
            return;
        }
        record.pencilDrawingData = *drawing;
    }
}

void LearningStore::upgradeFromFirstVersion()
{
    // The drawings move out of the file into files of their own, then the list is saved in the
    // current form. The first failure stops the upgrade and leaves the old file as it was.
    for (const LernitLearningRecord &record : std::as_const(m_records)) {
        if (Result<void, QString> written = m_drawings.write(record.lernitID, record.pencilDrawingData); !written) {
            block(LearningPersistenceError::migrationFailed(written.error()));
            return;
        }
    }
    if (Result<void, QString> saved = saveList(m_records); !saved)
        block(LearningPersistenceError::migrationFailed(saved.error()));
}

Result<void, QString> LearningStore::saveList(const QList<LernitLearningRecord> &records) const
{
    QList<const LernitLearningRecord *> sorted;
    sorted.reserve(records.size());
    for (const LernitLearningRecord &r : records)
        sorted.append(&r);
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const LernitLearningRecord *a, const LernitLearningRecord *b) { return a->lernitID < b->lernitID; });
    QJsonArray list;
    for (const LernitLearningRecord *r : std::as_const(sorted))
        list.append(r->toJson());
    return file().write(currentVersion, list);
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
    QList<LernitLearningRecord> opened;
    std::copy_if(m_records.cbegin(), m_records.cend(), std::back_inserter(opened),
        [](const LernitLearningRecord &r) { return r.lastOpenedAt.has_value(); });
    std::sort(opened.begin(), opened.end(), [](const LernitLearningRecord &a, const LernitLearningRecord &b) {
        if (*a.lastOpenedAt != *b.lastOpenedAt)
            return *a.lastOpenedAt > *b.lastOpenedAt;
        if (a.updatedAt != b.updatedAt)
            return a.updatedAt > b.updatedAt;
        return a.lernitID < b.lernitID;
    });
    if (opened.size() > limit)
        opened.resize(limit);
    return opened;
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
        s.typedNoteCount += r.hasTypedNote();
        s.drawingCount += r.hasDrawing();
        s.noteCount += r.hasTypedNote() || r.hasDrawing();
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

LearningStore::MutationResult LearningStore::saveSnapshot(const catalogue::Lernit &lernit)
{
    const LernitSnapshot snapshot = LernitSnapshot::of(lernit);
    return mutate(snapshot.id, [&snapshot](LernitLearningRecord &r, const QDateTime &) {
        if (snapshot.id != r.lernitID || r.lernitSnapshot == snapshot)
            return false;
        r.lernitSnapshot = snapshot;
        return true;
    });
}

LearningStore::MutationResult LearningStore::saveNote(
    qint64 lernitID, const QString &text, const std::optional<QByteArray> &drawing)
{
    const std::optional<QByteArray> newDrawing = drawingOrNone(drawing);
    return mutate(lernitID, [&](LernitLearningRecord &r, const QDateTime &now) {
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
        r.updatedAt = now;
        r.revision = nextRevision(r.revision);
        return true;
    });
}

LearningStore::MutationResult LearningStore::setBookmarked(qint64 lernitID, bool bookmarked)
{
    return mutate(lernitID, [bookmarked](LernitLearningRecord &r, const QDateTime &now) {
        if (r.isBookmarked == bookmarked)
            return false;
        r.isBookmarked = bookmarked;
        r.bookmarkUpdatedAt = now;
        r.updatedAt = now;
        r.revision = nextRevision(r.revision);
        return true;
    });
}

LearningStore::MutationResult LearningStore::markOpened(qint64 lernitID)
{
    return mutate(lernitID, [](LernitLearningRecord &r, const QDateTime &now) {
        if (r.lastOpenedAt == now)
            return false;
        r.lastOpenedAt = now;
        r.updatedAt = now;
        r.revision = nextRevision(r.revision);
        return true;
    });
}

LearningStore::MutationResult LearningStore::setStatus(qint64 lernitID, LernitLearningStatus status)
{
    return mutate(lernitID, [status](LernitLearningRecord &r, const QDateTime &now) {
        if (r.status == status)
            return false;
        r.status = status;
        r.statusUpdatedAt = now;
        r.updatedAt = now;
        r.revision = nextRevision(r.revision);
        return true;
    });
}

LearningStore::MutationResult LearningStore::mutate(qint64 lernitID, const Change &change)
{
    if (std::optional<LearningPersistenceError> refused = refusal())
        return core::fail(*refused);
    const QDateTime now = this->now();

    const auto found = std::find_if(m_records.cbegin(), m_records.cend(),
        [lernitID](const LernitLearningRecord &r) { return r.lernitID == lernitID; });
    const bool isNew = found == m_records.cend();
    LernitLearningRecord changed = isNew ? LernitLearningRecord::make(lernitID, makeClientID(), now) : *found;
    const std::optional<QByteArray> previousDrawing = isNew ? std::nullopt : found->pencilDrawingData;
    const QUuid clientID = changed.clientID;
    const QDateTime createdAt = changed.createdAt;
    if (!change(changed, now))
        return {};
    // A change may edit anything but which record it is.
    changed.lernitID = lernitID;
    changed.clientID = clientID;
    changed.createdAt = createdAt;
    const bool drawingDiffers = changed.pencilDrawingData != previousDrawing;

    QList<LernitLearningRecord> changedList = m_records;
    if (isNew)
        changedList.append(changed);
    else
        changedList[found - m_records.cbegin()] = changed;

    // The drawing goes first: a manifest that names a drawing never meets an older drawing file.
    Result<void, QString> written
        = drawingDiffers ? m_drawings.write(lernitID, changed.pencilDrawingData) : Result<void, QString>();
    if (written)
        written = saveList(changedList);
    if (written) {
        m_records = std::move(changedList);
        emit recordsChanged();
        return {};
    }

    LearningPersistenceError error = LearningPersistenceError::writeFailed(written.error());
    if (drawingDiffers) {
        if (Result<void, QString> restored = m_drawings.write(lernitID, previousDrawing); !restored) {
            error = LearningPersistenceError::rollbackFailed(restored.error());
            block(error);
        }
    }
    setPersistenceError(error);
    return core::fail(error);
}

Result<void, core::FileError> LearningStore::reset()
{
    if (itemExists(rootDirectory())) {
        if (Result<void, core::FileError> removed = removeItem(rootDirectory()); !removed)
            return removed;
    }
    const bool hadRecords = !m_records.isEmpty();
    m_records.clear();
    clearPersistenceState();
    if (hadRecords)
        emit recordsChanged();
    return {};
}

} // namespace learning
