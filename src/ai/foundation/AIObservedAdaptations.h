#pragma once

// AIObservedAdaptations: request changes learned after an endpoint rejected a parameter. A
// default-built value is the fresh one (nothing learned). Strict JSON: all keys but jsonFallback
// are required. Thread: value type, any thread.

#include "core/DecodeError.h"
#include "core/Result.h"

#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace ai {

struct AIObservedAdaptations
{
    QMap<QString, QString> renamedFields; // request field -> the name the endpoint accepted
    QSet<QString> droppedOptionalFields;
    bool noStreamOptions = false;
    std::optional<QString> jsonFallback; // "json_object" or "prompt"

    QJsonObject toJson() const;
    static core::Result<AIObservedAdaptations, core::DecodeError> fromJson(const QJsonObject &object);

    bool operator==(const AIObservedAdaptations &) const = default;
};

} // namespace ai
