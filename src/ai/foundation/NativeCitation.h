#pragma once

// NativeCitation: a citation the provider itself attached to an answer. Stored in conversation
// files: only "answerOffset" is required on decoding. Thread: value type, any thread.

#include "core/DecodeError.h"
#include "core/Result.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace ai {

struct NativeCitation
{
    std::optional<qint64> documentIndex;
    std::optional<QString> documentTitle;
    std::optional<QString> citedText;
    std::optional<qint64> startPage;
    std::optional<qint64> endPage;
    qint64 answerOffset = 0; // characters of answer text received before the citation

    QJsonObject toJson() const;
    static core::Result<NativeCitation, core::DecodeError> fromJson(const QJsonObject &object);

    bool operator==(const NativeCitation &) const = default;
};

} // namespace ai
