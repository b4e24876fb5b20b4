#pragma once

// One Lernit's learning record: bookmark flag, study status, last opening, typed note,
// handwritten drawing and a catalogue copy for offline display. A value; equality compares all
// fifteen fields, the drawing bytes and the snapshot included.
//
// In the file the drawing is never written (it lives in its own file, named under "drawingFile");
// files of the first version carry it inline as Base64 under "pencilDrawingData", which is read.

#include "LernitLearningStatus.h"
#include "LernitSnapshot.h"
#include "core/JsonRead.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QUuid>

#include <optional>

namespace learning {

// The name of the file in "drawings" that holds a record's drawing. Each save that changes the
// drawing writes it under a new name and the list names it, so a list and the drawing it names
// always come from one save. Empty: the older fixed name "<Lernit identifier>.drawing". Where the
// bytes lie is no part of the learner's record, so equality ignores it.
struct DrawingFileName
{
    QString name;

    bool operator==(const DrawingFileName &) const { return true; }
};

struct LernitLearningRecord
{
    QUuid clientID;
    qint64 lernitID = 0;
    bool isBookmarked = false;
    LernitLearningStatus status = LernitLearningStatus::NotStarted;
    std::optional<QDateTime> lastOpenedAt;
    QString typedNote;
    std::optional<QByteArray> pencilDrawingData;
    std::optional<LernitSnapshot> lernitSnapshot;
    QDateTime createdAt;
    QDateTime updatedAt;
    qint64 revision = 0;
    std::optional<QDateTime> bookmarkUpdatedAt;
    std::optional<QDateTime> statusUpdatedAt;
    std::optional<QDateTime> noteUpdatedAt;
    std::optional<QDateTime> drawingUpdatedAt;
    DrawingFileName drawingFile;

    // A record as the store creates it for a Lernit at `now`: nothing set, revision 0.
    static LernitLearningRecord make(qint64 lernitID, const QUuid &clientID, const QDateTime &now);

    bool hasTypedNote() const;
    bool hasDrawing() const { return pencilDrawingData && !pencilDrawingData->isEmpty(); }

    QJsonObject toJson() const;
    static core::json::Read<LernitLearningRecord> fromJson(const QJsonValue &value);

    bool operator==(const LernitLearningRecord &) const = default;
};

// One record per Lernit (higher revision, then later updatedAt, then the earlier in the list
// wins), ordered by Lernit identifier.
QList<LernitLearningRecord> normalisedRecords(const QList<LernitLearningRecord> &records);

} // namespace learning
