/*
 * Walks a record's JSON tree depth first and stops at the first cap passed. One running text total
 * is shared by the whole walk, so many moderate texts can fail a record as surely as one huge
 * text.
 */
#include "RecordCaps.h"

#include <QJsonArray>
#include <QJsonObject>

namespace catalogue::caps {

namespace {

// Records nest a few levels (a course's linked Lernits hold objects of their own).
constexpr int maximumDepth = 16;

bool exceeds(const QJsonValue &value, int depth, qsizetype &textLength)
{
    if (depth > maximumDepth)
        return true;
    switch (value.type()) {
    case QJsonValue::String: {
        const qsizetype length = value.toString().size();
        // The total carries over between siblings: three texts of 90,000 each pass alone, but the
        // third brings the total to 270,000, over 250,000.
        textLength += length;
        return length > maximumTextLength || textLength > maximumRecordTextLength;
    }
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        if (array.size() > maximumListEntries)
            return true;
        for (const QJsonValue &entry : array) {
            if (exceeds(entry, depth + 1, textLength))
                return true;
        }
        return false;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        if (object.size() > maximumListEntries)
            return true;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            // Member names count towards the total too, though not against the cap for a single
            // text.
            textLength += it.key().size();
            if (textLength > maximumRecordTextLength || exceeds(it.value(), depth + 1, textLength))
                return true;
        }
        return false;
    }
    default:
        return false;
    }
}

} // namespace

bool exceedsRecordCaps(const QJsonValue &row)
{
    qsizetype textLength = 0;
    return exceeds(row, 0, textLength);
}

} // namespace catalogue::caps
