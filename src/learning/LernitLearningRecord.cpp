/*
 * Creates learning records, turns them into JSON and back, and reduces a list to one record per
 * Lernit. Writing stores just the name of the drawing file, while reading also accepts drawing
 * bytes embedded in the record as Base64, the form that is moved out into files. Reading checks
 * field by field and stops at the first error, so a caller gets a complete record or none.
 * normalisedRecords then settles duplicates and puts the list in order of Lernit id.
 */
#include "LernitLearningRecord.h"

#include "LearningDrawingFiles.h"
#include "LearningJson.h"

#include <QHash>

#include <algorithm>

namespace learning {

using core::json::Read;

// Both dates start equal, and all fields not set here keep their defaults. The caller supplies
// identifier and time, so nothing here depends on a clock or on chance.
LernitLearningRecord LernitLearningRecord::make(qint64 lernitID, const QUuid &clientID, const QDateTime &now)
{
    LernitLearningRecord r;
    r.clientID = clientID;
    r.lernitID = lernitID;
    r.createdAt = now;
    r.updatedAt = now;
    return r;
}

// A note of blanks and line breaks counts as none, though typedNote itself keeps them. The view
// trims without copying the text.
bool LernitLearningRecord::hasTypedNote() const
{
    return !QStringView(typedNote).trimmed().isEmpty();
}

// pencilDrawingData is left out on purpose of the format: the bytes have to be in their own file
// before a list naming that file is written, or they would be missing at the next load.
QJsonObject LernitLearningRecord::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("clientID"), json::uuidText(clientID));
    o.insert(QStringLiteral("lernitID"), QJsonValue(lernitID));
    o.insert(QStringLiteral("isBookmarked"), isBookmarked);
    o.insert(QStringLiteral("status"), rawValue(status));
    json::insertDate(o, QStringLiteral("lastOpenedAt"), lastOpenedAt);
    o.insert(QStringLiteral("typedNote"), typedNote);
    if (lernitSnapshot)
        o.insert(QStringLiteral("lernitSnapshot"), lernitSnapshot->toJson());
    json::insertDate(o, QStringLiteral("createdAt"), createdAt);
    json::insertDate(o, QStringLiteral("updatedAt"), updatedAt);
    o.insert(QStringLiteral("revision"), QJsonValue(revision));
    json::insertDate(o, QStringLiteral("bookmarkUpdatedAt"), bookmarkUpdatedAt);
    json::insertDate(o, QStringLiteral("statusUpdatedAt"), statusUpdatedAt);
    json::insertDate(o, QStringLiteral("noteUpdatedAt"), noteUpdatedAt);
    json::insertDate(o, QStringLiteral("drawingUpdatedAt"), drawingUpdatedAt);
    if (!drawingFile.name.isEmpty())
        o.insert(QStringLiteral("drawingFile"), drawingFile.name);
    return o;
}

// The CORE_TRY macros return from this function with the error of the field that failed. The
// fields are read in a fixed order because the check of drawingFile at the end needs lernitID.
Read<LernitLearningRecord> LernitLearningRecord::fromJson(const QJsonValue &value)
{
    CORE_TRY_ASSIGN(QJsonObject object, core::json::asObject(value));
    const QJsonObject &o = object;
    LernitLearningRecord r;
    r.clientID = CORE_TRY_VALUE(json::requiredUuid(o, u"clientID"));
    r.lernitID = CORE_TRY_VALUE(core::json::requiredInteger(o, u"lernitID"));
    r.isBookmarked = CORE_TRY_VALUE(core::json::requiredBool(o, u"isBookmarked"));
    {
        QString raw;
        raw = CORE_TRY_VALUE(core::json::requiredString(o, u"status"));
        const std::optional<LernitLearningStatus> status = learningStatusFromRawValue(raw);
        // An unknown status fails the whole record instead of falling back to a default, which a
        // later save would write over the stored text.
        if (!status)
            return core::fail(core::DecodeError::dataCorrupted(QStringLiteral("status"),
                QStringLiteral("Cannot initialize LernitLearningStatus from invalid String value ") + raw));
        r.status = *status;
    }
    r.lastOpenedAt = CORE_TRY_VALUE(json::optionalDate(o, u"lastOpenedAt"));
    r.typedNote = CORE_TRY_VALUE(core::json::requiredString(o, u"typedNote"));
    {
        std::optional<QString> base64;
        base64 = CORE_TRY_VALUE(core::json::optionalString(o, u"pencilDrawingData"));
        if (base64) {
            QByteArray::FromBase64Result decoded
                = QByteArray::fromBase64Encoding(base64->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            // The decoder accepts text whose padding is missing, so the length is tested too:
            // "QUI=" gives the two bytes "AB", while "QUI" is refused because 3 is not a multiple
            // of 4.
            if (!decoded || base64->size() % 4 != 0)
                return core::fail(core::DecodeError::dataCorrupted(
                    QStringLiteral("pencilDrawingData"), QStringLiteral("Encountered Data is not valid Base64.")));
            r.pencilDrawingData = *decoded;
        }
    }
    {
        const QJsonValue snapshot = o.value(QStringLiteral("lernitSnapshot"));
        // A missing key and an explicit null both mean that no catalogue copy is stored; anything
        // else must decode.
        if (!snapshot.isUndefined() && !snapshot.isNull()) {
            Read<LernitSnapshot> read = LernitSnapshot::fromJson(snapshot);
            if (!read)
                return core::fail(read.error().within(QStringLiteral("lernitSnapshot")));
            r.lernitSnapshot = *read;
        }
    }
    r.createdAt = CORE_TRY_VALUE(json::requiredDate(o, u"createdAt"));
    r.updatedAt = CORE_TRY_VALUE(json::requiredDate(o, u"updatedAt"));
    r.revision = CORE_TRY_VALUE(core::json::requiredInteger(o, u"revision"));
    r.bookmarkUpdatedAt = CORE_TRY_VALUE(json::optionalDate(o, u"bookmarkUpdatedAt"));
    r.statusUpdatedAt = CORE_TRY_VALUE(json::optionalDate(o, u"statusUpdatedAt"));
    r.noteUpdatedAt = CORE_TRY_VALUE(json::optionalDate(o, u"noteUpdatedAt"));
    r.drawingUpdatedAt = CORE_TRY_VALUE(json::optionalDate(o, u"drawingUpdatedAt"));
    {
        std::optional<QString> name;
        name = CORE_TRY_VALUE(core::json::optionalString(o, u"drawingFile"));
        // The name becomes a path: only one of the names a save gives this record is taken.
        if (name && !isDrawingFileNameOf(*name, r.lernitID))
            return core::fail(core::DecodeError::dataCorrupted(
                QStringLiteral("drawingFile"), QStringLiteral("Not a drawing file name of this record.")));
        r.drawingFile.name = name.value_or(QString());
    }
    return r;
}

QList<LernitLearningRecord> normalisedRecords(const QList<LernitLearningRecord> &records)
{
    QList<LernitLearningRecord> kept;
    // Holds positions in kept, which stay right because kept only grows during the loop. Sorting
    // has to wait until the loop is done.
    QHash<qint64, qsizetype> indexByLernit;
    for (const LernitLearningRecord &r : records) {
        const auto found = indexByLernit.constFind(r.lernitID);
        if (found == indexByLernit.constEnd()) {
            indexByLernit.insert(r.lernitID, kept.size());
            kept.append(r);
            continue;
        }
        LernitLearningRecord &current = kept[*found];
        // The higher revision wins, then the later update; on a full tie the record met first
        // stays. For one Lernit with revisions 3, 5 and 5, the last is kept if its updatedAt is
        // later than the second's.
        if (r.revision > current.revision || (r.revision == current.revision && r.updatedAt > current.updatedAt))
            current = r;
    }
    // No id occurs twice by now, so the result is strictly ascending.
    std::stable_sort(kept.begin(), kept.end(),
        [](const LernitLearningRecord &a, const LernitLearningRecord &b) { return a.lernitID < b.lernitID; });
    return kept;
}

} // namespace learning
