#pragma once

// AIParameters: the request parameters of a connection (output limit, sampling, reasoning,
// thinking, streaming, time-out, store flag). A default-built value is the fresh set a new
// connection starts from. Decoding is strict: every required key must be present.
// Thread: value type, any thread.

#include "core/DecodeError.h"
#include "core/Result.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace ai {

struct AIParameters
{
    qint64 maxOutputTokens = 2048;
    std::optional<double> temperature;
    std::optional<double> topP;
    std::optional<QString> reasoningEffort;
    std::optional<bool> thinkingEnabled;
    bool streaming = true;
    qint64 requestTimeoutSeconds = 120;
    bool storeResponses = false;

    QJsonObject toJson() const;
    static core::Result<AIParameters, core::DecodeError> fromJson(const QJsonObject &object);

    bool operator==(const AIParameters &) const = default;
};

} // namespace ai
