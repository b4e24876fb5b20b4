#pragma once

// PracticeAttempt: the learner's attempt at one generated practice item, kept whole with the
// conversation that holds the practice set. JSON: one member per field, the optional ones left out
// when absent (null reads as absent), unknown members dropped.
// Thread: any. Plain value.

#include "core/DecodeError.h"
#include "core/Result.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace ai::practice {

struct PracticeAttempt
{
    std::optional<qint64> chosenIndex;
    std::optional<QString> typedAnswer;
    bool revealedHint = false;
    bool checked = false;
    std::optional<bool> correct;
    std::optional<QString> feedback;

    QJsonObject toJson() const;
    static core::Result<PracticeAttempt, core::DecodeError> fromJson(const QJsonObject &object);

    bool operator==(const PracticeAttempt &) const = default;
};

} // namespace ai::practice
