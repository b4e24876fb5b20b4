#pragma once

// AIUsage: token usage and cost of one answer, or of several summed with `adding`. Stored in
// conversation and summary job files: "source" and "requestCount" are required on decoding.
// Thread: value type, any thread.

#include "core/DecodeError.h"
#include "core/Result.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace ai {

struct AIUsage
{
    enum class Source { reported, estimated, unavailable };

    std::optional<qint64> inputTokens;
    std::optional<qint64> outputTokens;
    std::optional<qint64> reasoningTokens;
    std::optional<qint64> cachedInputTokens;
    std::optional<double> costUSD;
    Source source = Source::unavailable;
    qint64 requestCount = 0;

    // The sum of two usages, symmetric: a figure is absent only when absent on both sides; the
    // source is reported or unavailable only when both agree, else estimated.
    AIUsage adding(const AIUsage &other) const;

    static QString rawValue(Source source);
    static std::optional<Source> sourceFromRaw(const QString &raw);

    QJsonObject toJson() const;
    static core::Result<AIUsage, core::DecodeError> fromJson(const QJsonObject &object);

    bool operator==(const AIUsage &) const = default;
};

} // namespace ai
