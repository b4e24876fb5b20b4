// The readers of the learning files (learning records, resume positions, bookmarks) on any
// bytes: they must return (no crash, no hang), and whatever reads must survive its own writer:
// written, serialized, parsed and read again it must compare equal, since every launch reads
// what the previous one wrote.

#include "RoundTrip.h"
#include "core/JsonRead.h"
#include "learning/AnchoredBookmark.h"
#include "learning/ComponentLearningPosition.h"
#include "learning/LernitLearningRecord.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>
#include <cstdlib>

using namespace learning;

namespace {

template <class Record> void readList(const QJsonArray &list, const char *what)
{
    core::json::Read<QList<Record>> records = core::json::readArray<Record>(list, &Record::fromJson);
    if (!records)
        return;
    for (Record record : *records) {
        if constexpr (std::is_same_v<Record, LernitLearningRecord>)
            record.pencilDrawingData.reset(); // read from old files, never written
        fuzz::checkRoundTrip(record, what, &fuzz::recordFromBytes<Record>);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    core::json::Read<QJsonObject> document = core::json::parseObject(bytes);
    if (!document)
        return 0;
    (void)core::json::requiredInteger(*document, u"schemaVersion");
    for (const QString &key : document->keys()) {
        const QJsonValue value = document->value(key);
        if (!value.isArray())
            continue;
        const QJsonArray list = value.toArray();
        readList<LernitLearningRecord>(list, "learning record");
        readList<ComponentLearningPosition>(list, "position");
        readList<AnchoredBookmark>(list, "bookmark");
        core::json::Read<QList<ComponentLearningPosition>> positions
            = core::json::readArray<ComponentLearningPosition>(list, &ComponentLearningPosition::fromJson);
        if (positions)
            (void)normalisedPositions(*positions);
    }
    return 0;
}
