#pragma once

// Citation: one checked reference of an answer — the marker as the answer cites it, its own copy
// of the cited source's reference, how well the source supports the statement, the cited passage
// when known, and whether the provider's own citation feature reported it. locationLabel() is the
// short text of where it points ("p. 4", "pp. 4–9", "1:15").
//
// Equality: field by field, texts canonically equivalent. JSON: one member per field; writing fails
// only when the reference cannot be written.
// Thread: any. Plain value.

#include "ai/grounding/CitationStrength.h"
#include "ai/grounding/SourceRef.h"
#include "core/DecodeError.h"
#include "core/JsonWrite.h"
#include "core/Result.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace ai::grounding {

struct Citation
{
    QString marker;
    SourceRef ref;
    CitationStrength strength = CitationStrength::Unchecked;
    std::optional<QString> snippet;
    bool native = false;

    // Localised, but the playback time of a time range is not.
    QString locationLabel() const;

    core::Result<QJsonObject, core::json::EncodeError> toJson() const;
    static core::Result<Citation, core::DecodeError> fromJson(const QJsonObject &object);

    friend bool operator==(const Citation &a, const Citation &b);
};

} // namespace ai::grounding
