#pragma once

// ImageDescriptor: the page image that went to the model with a source chunk, by its size in
// pixels and its encoded size in bytes. Stored in conversation files as
// {"byteCount":…,"pixelHeight":…,"pixelWidth":…}.
// Thread: any. Plain value, compared field by field.

#include "core/DecodeError.h"
#include "core/Result.h"

#include <QJsonObject>

namespace ai::grounding {

struct ImageDescriptor
{
    qint64 pixelWidth = 0;
    qint64 pixelHeight = 0;
    qint64 byteCount = 0;

    QJsonObject toJson() const;
    static core::Result<ImageDescriptor, core::DecodeError> fromJson(const QJsonObject &object);

    friend bool operator==(const ImageDescriptor &, const ImageDescriptor &) = default;
};

} // namespace ai::grounding
