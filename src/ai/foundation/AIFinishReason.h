#pragma once

// AIFinishReason: why an answer ended. Stored in conversation files as an object with exactly one
// case key whose value holds the payload under "_0" ({"stop":{}}, {"other":{"_0":"x"}}).
// Thread: value type, any thread.

#include "core/DecodeError.h"
#include "core/Result.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace ai {

struct AIFinishReason
{
    enum class Case { stop, length, contentFilter, refusal, other };

    Case kind = Case::stop;
    // contentFilter: the filter reason when given; other: the provider's word (always present).
    std::optional<QString> reason;

    static AIFinishReason stop() { return {}; }
    static AIFinishReason length() { return {Case::length, std::nullopt}; }
    static AIFinishReason contentFilter(std::optional<QString> reason = std::nullopt)
    {
        return {Case::contentFilter, std::move(reason)};
    }
    static AIFinishReason refusal() { return {Case::refusal, std::nullopt}; }
    static AIFinishReason other(QString reason) { return {Case::other, std::move(reason)}; }

    static QString caseName(Case kind);

    QJsonObject toJson() const;
    static core::Result<AIFinishReason, core::DecodeError> fromJson(const QJsonObject &object);

    bool operator==(const AIFinishReason &) const = default;
};

} // namespace ai
