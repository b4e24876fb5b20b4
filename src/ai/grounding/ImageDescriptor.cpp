/*
 * Writes and reads the image descriptor as a JSON object; both directions spell the same three
 * member names, which must change together.
 */
#include "ImageDescriptor.h"

#include "core/JsonRead.h"

namespace ai::grounding {

QJsonObject ImageDescriptor::toJson() const
{
    return QJsonObject {
        {QStringLiteral("pixelWidth"), pixelWidth},
        {QStringLiteral("pixelHeight"), pixelHeight},
        {QStringLiteral("byteCount"), byteCount},
    };
}

core::Result<ImageDescriptor, core::DecodeError> ImageDescriptor::fromJson(const QJsonObject &object)
{
    // The fields are filled one by one, and the first that cannot be read ends the decoding with
    // its error.
    ImageDescriptor image;
    image.pixelWidth = CORE_TRY_VALUE(core::json::requiredInteger(object, u"pixelWidth"));
    image.pixelHeight = CORE_TRY_VALUE(core::json::requiredInteger(object, u"pixelHeight"));
    image.byteCount = CORE_TRY_VALUE(core::json::requiredInteger(object, u"byteCount"));
    return image;
}

} // namespace ai::grounding
