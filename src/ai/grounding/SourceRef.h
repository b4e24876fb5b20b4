#pragma once

// SourceRef: where a source comes from — the Lernit (and its course and component when there are
// any), the document's content fingerprint and catalogue version when known, and the place inside
// it. A citation keeps its own copy, so it stays meaningful without the pack it came from.
//
// Equality: field by field, texts canonically equivalent (see CanonicalText.h); qHash agrees.
// JSON: one member per field; absent optional fields are left out, and null reads as absent.
// Writing fails only when the locator cannot be written (a time bound that is not finite).
// Thread: any. Plain value.

#include "ai/grounding/SourceLocator.h"
#include "core/DecodeError.h"
#include "core/JsonWrite.h"
#include "core/Result.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace ai::grounding {

struct SourceRef
{
    std::optional<qint64> courseID;
    qint64 lernitID = 0;
    std::optional<qint64> componentID;
    std::optional<QString> contentFingerprint;
    std::optional<QString> serverVersion;
    SourceLocator locator;

    core::Result<QJsonObject, core::json::EncodeError> toJson() const;
    static core::Result<SourceRef, core::DecodeError> fromJson(const QJsonObject &object);

    friend bool operator==(const SourceRef &a, const SourceRef &b);
};

size_t qHash(const SourceRef &ref, size_t seed = 0) noexcept;

} // namespace ai::grounding
