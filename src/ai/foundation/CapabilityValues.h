#pragma once

// The values in which model capabilities are stated: Tri (yes/no/unknown), StructuredOutputLevel
// (none < jsonObject < jsonSchema) and AIModelCapabilityOverride (optional values for one model,
// used as the learner's override, a recorded observation, a preset hint or a discovered model).
// JSON: raw strings; an override writes only present fields; any other string fails decoding.
// Thread: value types, any thread.

#include "core/DecodeError.h"
#include "core/Result.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace ai {

enum class Tri { yes, no, unknown };
enum class StructuredOutputLevel { none, jsonObject, jsonSchema }; // declared order is the level order

QString rawValue(Tri value);
std::optional<Tri> triFromRaw(const QString &raw);
QString rawValue(StructuredOutputLevel value);
std::optional<StructuredOutputLevel> structuredOutputLevelFromRaw(const QString &raw);

struct AIModelCapabilityOverride
{
    std::optional<Tri> imageInput;
    std::optional<Tri> pdfInput;
    std::optional<StructuredOutputLevel> structuredOutput;
    std::optional<Tri> nativeCitations;
    std::optional<Tri> reportsUsage;
    std::optional<qint64> contextWindowTokens;
    std::optional<qint64> maxOutputTokens;

    QJsonObject toJson() const;
    static core::Result<AIModelCapabilityOverride, core::DecodeError> fromJson(const QJsonObject &object);

    bool operator==(const AIModelCapabilityOverride &) const = default;
};

} // namespace ai
