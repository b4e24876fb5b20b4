#include "LearningRecordFiles.h"

#include "core/JsonRead.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace learning {

using core::Result;

LearningRecordFiles::LearningRecordFiles(
    LearningManifestFile file, LearningDrawingFiles drawings, QList<qint64> acceptedVersions, qint64 writtenVersion)
    : m_file(std::move(file)), m_drawings(std::move(drawings)), m_acceptedVersions(std::move(acceptedVersions)),
      m_writtenVersion(writtenVersion)
{ }

LearningRecordFiles::Loaded LearningRecordFiles::load(qint64 firstVersion) const
{
    Loaded loaded;
    loaded.reading = m_file.read();
    const QJsonObject document = std::exchange(loaded.reading.document, {});
    // A kill during the very first save leaves a drawing and no list to name it.
    if (loaded.reading.outcome == LearningManifestFile::Reading::Outcome::Missing)
        m_drawings.removeUnnamed({});
    if (loaded.reading.outcome != LearningManifestFile::Reading::Outcome::Read
        || !m_acceptedVersions.contains(loaded.reading.version))
        return loaded;

    core::json::Read<QJsonArray> list = core::json::requiredArray(document, m_file.listKey());
    if (!list) {
        loaded.damage = list.error().toString();
        return loaded;
    }
    core::json::Read<QList<LernitLearningRecord>> records
        = core::json::readArray<LernitLearningRecord>(*list, &LernitLearningRecord::fromJson);
    if (!records) {
        loaded.damage = records.error().within(m_file.listKey()).toString();
        return loaded;
    }
    loaded.records = normalisedRecords(*records);
    if (loaded.reading.version == firstVersion)
        return loaded; // the drawings are still inside the file
    QSet<QString> named;
    for (LernitLearningRecord &record : loaded.records) {
        Result<std::optional<QByteArray>, QString> drawing = m_drawings.read(record.lernitID, record.drawingFile.name);
        if (!drawing) {
            loaded.drawingFailure = std::make_pair(record.lernitID, drawing.error());
            return loaded;
        }
        record.pencilDrawingData = *drawing;
        named.insert(QFileInfo(m_drawings.path(record.lernitID, record.drawingFile.name)).fileName());
    }
    // Only once every record has its drawing: files of saves cut short, and files replaced by a
    // later save whose deletion did not happen.
    m_drawings.removeUnnamed(named);
    return loaded;
}

LearningRecordFiles::Saved LearningRecordFiles::save(const Change &change) const
{
    Saved saved;
    const bool newDrawing = change.drawingDiffers && change.drawing && !change.drawing->isEmpty();
    // The new drawing goes into a file no list names yet, so a kill at any point leaves the list
    // and the drawing it names from one save.
    if (newDrawing)
        saved.written = m_drawings.write(change.lernitID, change.drawing, change.drawingFile);
    if (saved.written)
        saved.written = writeList(change.records);
    if (!saved.written) {
        // The list still names the previous file, untouched; the new one is nobody's.
        if (newDrawing)
            m_drawings.removeIfPresent(change.lernitID, change.drawingFile);
        return saved;
    }
    // A file that stays behind is named by no record and goes at the next load.
    if (change.drawingDiffers)
        m_drawings.removeIfPresent(change.lernitID, change.previousDrawingFile);
    return saved;
}

Result<void, QString> LearningRecordFiles::upgrade(const QList<LernitLearningRecord> &records) const
{
    for (const LernitLearningRecord &record : records)
        CORE_TRY(m_drawings.write(record.lernitID, record.pencilDrawingData));
    return writeList(records);
}

Result<void, core::FileError> LearningRecordFiles::removeFolder() const
{
    if (!itemExists(m_file.rootDirectory()))
        return {};
    return removeItem(m_file.rootDirectory());
}

Result<void, QString> LearningRecordFiles::writeList(const QList<LernitLearningRecord> &records) const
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
    return m_file.write(m_writtenVersion, list);
}

} // namespace learning
