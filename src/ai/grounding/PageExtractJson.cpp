/*
 * Converts a page extract to and from its JSON object. Method and quality travel as names from
 * their own tables, so a name missing there cannot be read back. Reading ends with an error at the
 * first member that fails, and no half-filled extract is returned.
 */
#include "PageExtractJson.h"

#include "ai/foundation/AIJson.h"
#include "core/JsonRead.h"

#include <limits>

namespace ai::grounding {

QJsonObject pageExtractToJson(const PageExtract &extract)
{
    QJsonObject object;
    object.insert(QStringLiteral("hasImages"), extract.hasImages);
    object.insert(QStringLiteral("method"), extractionMethodName(extract.method));
    object.insert(QStringLiteral("pageIndex"), extract.pageIndex);
    // An absent label is handled apart from the other members, because the reader takes it as
    // optional.
    aijson::putOptional(object, QStringLiteral("printedLabel"), extract.printedLabel);
    object.insert(QStringLiteral("quality"), extractionQualityName(extract.quality));
    object.insert(QStringLiteral("text"), extract.text);
    return object;
}

core::Result<PageExtract, core::DecodeError> pageExtractFromJson(const QJsonObject &object)
{
    PageExtract extract;
    extract.hasImages = CORE_TRY_VALUE(core::json::requiredBool(object, u"hasImages"));
    extract.method = CORE_TRY_VALUE(
        aijson::requiredEnum<ExtractionMethod>(object, QStringLiteral("method"), &extractionMethodFromName));
    const qint64 pageIndex = CORE_TRY_VALUE(core::json::requiredInteger(object, u"pageIndex"));
    // The number is read as 64 bits and checked before it is narrowed; otherwise 4294967297 would
    // wrap to page 1 on a 32-bit int and pass for a real page.
    if (pageIndex < std::numeric_limits<int>::min() || pageIndex > std::numeric_limits<int>::max())
        return core::fail(
            core::DecodeError::dataCorrupted(QStringLiteral("pageIndex"), QStringLiteral("out of range")));
    extract.pageIndex = int(pageIndex);
    extract.printedLabel = CORE_TRY_VALUE(core::json::optionalString(object, u"printedLabel"));
    extract.quality = CORE_TRY_VALUE(
        aijson::requiredEnum<ExtractionQuality>(object, QStringLiteral("quality"), &extractionQualityFromName));
    extract.text = CORE_TRY_VALUE(core::json::requiredString(object, u"text"));
    return extract;
}

} // namespace ai::grounding
