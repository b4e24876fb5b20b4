/*
 * Assembles source chunks, converts them to and from JSON and compares them. make() derives the
 * hash from the text, while fromJson() takes both from the object as they stand. In both
 * conversions the first failing step ends the work and its error is returned, so a caller gets a
 * complete result or none. The image and the printed label are optional, and make() leaves them
 * for the caller to fill in.
 */
#include "SourceChunk.h"

#include "ai/foundation/AIJson.h"
#include "ai/grounding/CanonicalText.h"
#include "ai/grounding/TextHash.h"
#include "core/JsonRead.h"

namespace ai::grounding {

namespace {

// Writer and reader share these keys. Renaming one makes objects written earlier fail to decode if
// the field is required, or lose the value if it is optional.
const QString kChunkMarker = QStringLiteral("marker");
const QString kChunkRef = QStringLiteral("ref");
const QString kChunkTitle = QStringLiteral("title");
const QString kChunkText = QStringLiteral("text");
const QString kChunkTextHash = QStringLiteral("textHash");
const QString kChunkExtraction = QStringLiteral("extraction");
const QString kChunkQuality = QStringLiteral("quality");
const QString kChunkImageSent = QStringLiteral("imageSent");
const QString kChunkPrintedLabel = QStringLiteral("printedLabel");

// Separates "no image" from "bad image": a missing key or null succeeds with an empty optional,
// while a value that is present must decode as an image descriptor or the whole chunk fails.
core::Result<std::optional<ImageDescriptor>, core::DecodeError> readChunkImage(const QJsonObject &object)
{
    if (core::json::isAbsentOrNull(object, kChunkImageSent))
        return std::optional<ImageDescriptor>();
    const QJsonObject imageJson = CORE_TRY_VALUE(core::json::requiredObject(object, kChunkImageSent));
    auto image = ImageDescriptor::fromJson(imageJson);
    if (!image)
        return core::fail(image.error().within(kChunkImageSent));
    return std::optional<ImageDescriptor>(*image);
}

} // namespace

SourceChunk SourceChunk::make(
    QString marker, SourceRef ref, QString title, QString text, ExtractionMethod extraction, ExtractionQuality quality)
{
    SourceChunk chunk;
    chunk.marker = std::move(marker);
    chunk.ref = std::move(ref);
    chunk.title = std::move(title);
    // The hash has to be taken before the next line moves the text away; swapped, it would be
    // computed from a moved-from string.
    chunk.textHash = grounding::textHash(text);
    chunk.text = std::move(text);
    chunk.extraction = extraction;
    chunk.quality = quality;
    return chunk;
}

core::Result<QJsonObject, core::json::EncodeError> SourceChunk::toJson() const
{
    // The reference is the one part whose encoding can fail here, so it is encoded before the
    // object is begun.
    CORE_TRY_ASSIGN(QJsonObject refJson, ref.toJson());
    QJsonObject object;
    object.insert(kChunkMarker, marker);
    object.insert(kChunkRef, refJson);
    object.insert(kChunkTitle, title);
    object.insert(kChunkText, text);
    object.insert(kChunkTextHash, textHash);
    object.insert(kChunkExtraction, extractionMethodName(extraction));
    object.insert(kChunkQuality, extractionQualityName(quality));
    // Without an image the key is left out, which readChunkImage() reads back as an empty
    // optional.
    if (imageSent)
        object.insert(kChunkImageSent, imageSent->toJson());
    aijson::putOptional(object, kChunkPrintedLabel, printedLabel);
    return object;
}

core::Result<SourceChunk, core::DecodeError> SourceChunk::fromJson(const QJsonObject &object)
{
    SourceChunk chunk;
    chunk.marker = CORE_TRY_VALUE(core::json::requiredString(object, kChunkMarker));
    const QJsonObject refJson = CORE_TRY_VALUE(core::json::requiredObject(object, kChunkRef));
    auto ref = SourceRef::fromJson(refJson);
    // The nested decoder knows only its own object, so the key is added to its error to show where
    // in the chunk it happened.
    if (!ref)
        return core::fail(ref.error().within(kChunkRef));
    chunk.ref = std::move(ref).value();
    chunk.title = CORE_TRY_VALUE(core::json::requiredString(object, kChunkTitle));
    chunk.text = CORE_TRY_VALUE(core::json::requiredString(object, kChunkText));
    // Kept as read and not recomputed, so a decoded chunk carries the hash it was stored with.
    chunk.textHash = CORE_TRY_VALUE(core::json::requiredString(object, kChunkTextHash));
    chunk.extraction
        = CORE_TRY_VALUE(aijson::requiredEnum<ExtractionMethod>(object, kChunkExtraction, &extractionMethodFromName));
    chunk.quality
        = CORE_TRY_VALUE(aijson::requiredEnum<ExtractionQuality>(object, kChunkQuality, &extractionQualityFromName));
    chunk.imageSent = CORE_TRY_VALUE(readChunkImage(object));
    chunk.printedLabel = CORE_TRY_VALUE(core::json::optionalString(object, kChunkPrintedLabel));
    return chunk;
}

// Every field counts, the hash and both optional ones included: two chunks with the same text
// differ if only one has an image.
bool operator==(const SourceChunk &a, const SourceChunk &b)
{
    return canonicallyEqual(a.marker, b.marker) && a.ref == b.ref && canonicallyEqual(a.title, b.title)
        && canonicallyEqual(a.text, b.text) && canonicallyEqual(a.textHash, b.textHash) && a.extraction == b.extraction
        && a.quality == b.quality && a.imageSent == b.imageSent && canonicallyEqual(a.printedLabel, b.printedLabel);
}

} // namespace ai::grounding
