#pragma once

// SourceChunk: one source that went to the model, under the marker by which an answer cites it
// ("p12" for page 12), with where it came from, the heading and text that were sent, the hash of
// that text, how the text was obtained and how usable it is, the page image sent with it and the
// page's printed label. `make` computes the hash from the text, so the two never disagree.
//
// Equality: field by field, texts canonically equivalent. JSON: one member per field, absent
// optional fields left out; writing fails only when the reference cannot be written.
// Thread: any. Plain value.

#include "ai/grounding/ExtractionMethod.h"
#include "ai/grounding/ExtractionQuality.h"
#include "ai/grounding/ImageDescriptor.h"
#include "ai/grounding/SourceRef.h"
#include "core/DecodeError.h"
#include "core/JsonWrite.h"
#include "core/Result.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace ai::grounding {

struct SourceChunk
{
    QString marker;
    SourceRef ref;
    QString title;
    QString text;
    QString textHash;
    ExtractionMethod extraction = ExtractionMethod::TextLayer;
    ExtractionQuality quality = ExtractionQuality::Good;
    std::optional<ImageDescriptor> imageSent;
    std::optional<QString> printedLabel;

    static SourceChunk make(QString marker, SourceRef ref, QString title, QString text, ExtractionMethod extraction,
        ExtractionQuality quality);

    core::Result<QJsonObject, core::json::EncodeError> toJson() const;
    static core::Result<SourceChunk, core::DecodeError> fromJson(const QJsonObject &object);

    friend bool operator==(const SourceChunk &a, const SourceChunk &b);
};

} // namespace ai::grounding
