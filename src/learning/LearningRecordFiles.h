#pragma once

// LearningRecordFiles: the learning store's file work, done on its serial writer thread: reading
// and decoding learning.json with its drawing files (then deleting drawing files no record
// names), saving one change (a changed drawing into a new file, then the whole list naming it,
// then the replaced file deleted; the previous drawing is never touched before the list is
// written), the first-version upgrade and removing the learning folder. It holds only paths; each
// call is self-contained.
//
// Thread: any one thread at a time (the store's writer); the store never runs two calls at once.
// Internal to the learning library.

#include "LearningDrawingFiles.h"
#include "LearningManifestFile.h"
#include "LernitLearningRecord.h"
#include "core/FileError.h"
#include "core/Result.h"

#include <QList>

#include <optional>

namespace learning {

class LearningRecordFiles
{
public:
    LearningRecordFiles(LearningManifestFile file, LearningDrawingFiles drawings, QList<qint64> acceptedVersions,
        qint64 writtenVersion);

    struct Loaded
    {
        // The file as read; its document is left out (the records below hold what it said).
        LearningManifestFile::Reading reading;
        // Set when the version is accepted but the list does not decode.
        std::optional<QString> damage;
        QList<LernitLearningRecord> records; // normalised
        // The first drawing that could not be read (second version): the records after it keep
        // what the file gave them.
        std::optional<std::pair<qint64, QString>> drawingFailure;
    };
    Loaded load(qint64 firstVersion) const;

    struct Change
    {
        qint64 lernitID = 0;
        bool drawingDiffers = false;
        std::optional<QByteArray> drawing;
        QString drawingFile; // the new drawing's name (when there is one)
        QString previousDrawingFile; // the name the list gave the drawing before the change
        QList<LernitLearningRecord> records; // the whole list after the change
    };
    struct Saved
    {
        core::Result<void, QString> written; // drawing and list
    };
    Saved save(const Change &change) const;

    // Drawings into their files, then the list in the current form; the first failure stops.
    core::Result<void, QString> upgrade(const QList<LernitLearningRecord> &records) const;

    core::Result<void, core::FileError> removeFolder() const;

    // The list sorted by Lernit and written as the current version.
    core::Result<void, QString> writeList(const QList<LernitLearningRecord> &records) const;

private:
    LearningManifestFile m_file;
    LearningDrawingFiles m_drawings;
    QList<qint64> m_acceptedVersions;
    qint64 m_writtenVersion;
};

} // namespace learning
