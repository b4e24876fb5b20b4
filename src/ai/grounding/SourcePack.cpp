/*
 * Looks up, writes, reads and compares the record of the sources sent with one question. Writing
 * first refuses an id or date that reading would reject, then passes the chunks and the selection
 * to their own toJson. Reading goes through the same members and stops at the first error, so a
 * caller gets a whole pack or none. Both directions share the key constants, which keeps them in
 * step.
 */
#include "SourcePack.h"

#include "ai/foundation/AIJson.h"
#include "ai/grounding/CanonicalText.h"
#include "core/JsonRead.h"

#include <QJsonArray>

namespace ai::grounding {

namespace {

const QString kPackID = QStringLiteral("id");
const QString kPackCreatedAt = QStringLiteral("createdAt");
const QString kPackScope = QStringLiteral("scopeDescription");
const QString kPackChunks = QStringLiteral("chunks");
const QString kPackSelection = QStringLiteral("selection");
const QString kPackEstimatedTokens = QStringLiteral("estimatedTokens");
const QString kPackDeckPageCount = QStringLiteral("deckPageCount");
const QString kPackIncludesImages = QStringLiteral("includesImages");
const QString kPackNotices = QStringLiteral("notices");

// Keeps the list order. The first chunk that cannot be written ends the loop with its error, and
// the partial array is dropped.
core::Result<QJsonArray, core::json::EncodeError> writePackChunks(const QList<SourceChunk> &chunks)
{
    QJsonArray array;
    for (const SourceChunk &chunk : chunks) {
        CORE_TRY_ASSIGN(QJsonObject chunkJson, chunk.toJson());
        array.append(chunkJson);
    }
    return array;
}

core::Result<QList<SourceChunk>, core::DecodeError> readPackChunks(const QJsonObject &object)
{
    const QJsonArray array = CORE_TRY_VALUE(core::json::requiredArray(object, kPackChunks));
    auto chunks = core::json::readArray<SourceChunk>(
        array, [](const QJsonValue &value) -> core::Result<SourceChunk, core::DecodeError> {
            CORE_TRY_ASSIGN(const QJsonObject chunkJson, core::json::asObject(value));
            return SourceChunk::fromJson(chunkJson);
        });
    // Errors from the elements do not know which member held the array, so its name is added here.
    // requiredArray is given the key itself.
    if (!chunks)
        return core::fail(chunks.error().within(kPackChunks));
    return chunks;
}

} // namespace

// Scans in list order, so the earlier of two chunks with the same marker wins. The result is a
// copy and stays valid when the pack goes.
std::optional<SourceChunk> SourcePack::chunk(const QString &marker) const
{
    for (const SourceChunk &candidate : chunks) {
        if (canonicallyEqual(candidate.marker, marker))
            return candidate;
    }
    return std::nullopt;
}

// Page ranges are skipped, not expanded: a page 4, a selection on page 4 and a range 5–6 give 4,
// 4.
QList<qint64> SourcePack::pageNumbers() const
{
    QList<qint64> pages;
    for (const SourceChunk &candidate : chunks) {
        const SourceLocator::Kind kind = candidate.ref.locator.kind();
        if (kind == SourceLocator::Kind::Page || kind == SourceLocator::Kind::Selection)
            pages.append(candidate.ref.locator.page());
    }
    return pages;
}

core::Result<QJsonObject, core::json::EncodeError> SourcePack::toJson() const
{
    // Each of these would be written, then refused on reading, and take the whole file with it.
    if (id.isNull())
        return core::fail(core::json::EncodeError {QStringLiteral("The pack has no id.")});
    const QJsonValue date = aijson::dateValue(createdAt);
    // The value about to be written is converted back as a trial, so a date that fails the
    // conversion is caught before it is stored.
    if (!createdAt.isValid() || !core::json::dateFromSecondsSince1970(date))
        return core::fail(core::json::EncodeError {QStringLiteral("The pack's creation date cannot be written.")});
    CORE_TRY_ASSIGN(QJsonArray chunkArray, writePackChunks(chunks));
    QJsonObject object;
    object.insert(kPackID, aijson::uuidText(id));
    object.insert(kPackCreatedAt, date);
    object.insert(kPackScope, scopeDescription);
    object.insert(kPackChunks, chunkArray);
    object.insert(kPackSelection, selection.toJson());
    object.insert(kPackEstimatedTokens, estimatedTokens);
    // The only member that may be left out. The others must be written even when empty, zero or
    // false, because fromJson requires them.
    aijson::putOptional(object, kPackDeckPageCount, deckPageCount);
    object.insert(kPackIncludesImages, includesImages);
    object.insert(kPackNotices, QJsonArray::fromStringList(notices));
    return object;
}

// Fills a local pack member by member; on an error it is discarded and only the error goes out.
core::Result<SourcePack, core::DecodeError> SourcePack::fromJson(const QJsonObject &object)
{
    SourcePack pack;
    pack.id = CORE_TRY_VALUE(aijson::requiredUuid(object, kPackID));
    pack.createdAt = CORE_TRY_VALUE(aijson::requiredDate(object, kPackCreatedAt));
    pack.scopeDescription = CORE_TRY_VALUE(core::json::requiredString(object, kPackScope));
    pack.chunks = CORE_TRY_VALUE(readPackChunks(object));
    const QJsonObject selectionJson = CORE_TRY_VALUE(core::json::requiredObject(object, kPackSelection));
    auto selection = SelectionMode::fromJson(selectionJson);
    // The selection's reader sees just its own object, so the member name is added to its error
    // here.
    if (!selection)
        return core::fail(selection.error().within(kPackSelection));
    pack.selection = *selection;
    pack.estimatedTokens = CORE_TRY_VALUE(core::json::requiredInteger(object, kPackEstimatedTokens));
    pack.deckPageCount = CORE_TRY_VALUE(core::json::optionalInteger(object, kPackDeckPageCount));
    pack.includesImages = CORE_TRY_VALUE(core::json::requiredBool(object, kPackIncludesImages));
    pack.notices = CORE_TRY_VALUE(aijson::requiredStringArray(object, kPackNotices));
    return pack;
}

// The dates are equal when they name the same instant, whatever their time zones: 12:00 UTC equals
// 14:00 at UTC+2. Chunks and notices must also agree in order and number.
bool operator==(const SourcePack &a, const SourcePack &b)
{
    return a.id == b.id && a.createdAt == b.createdAt && canonicallyEqual(a.scopeDescription, b.scopeDescription)
        && a.chunks == b.chunks && a.selection == b.selection && a.estimatedTokens == b.estimatedTokens
        && a.deckPageCount == b.deckPageCount && a.includesImages == b.includesImages
        && canonicallyEqual(a.notices, b.notices);
}

} // namespace ai::grounding
