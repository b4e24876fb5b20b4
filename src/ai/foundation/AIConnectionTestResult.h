#pragma once

// AIConnectionTestResult: the result of the last connection test. Strict JSON.
// Thread: value type, any thread.

#include "core/DecodeError.h"
#include "core/Result.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace ai {

struct AIConnectionTestResult
{
    enum class Outcome { success, failure };

    QDateTime date;
    Outcome outcome = Outcome::failure;
    QString summary;
    std::optional<qint64> latencyMilliseconds;
    std::optional<QString> serverModel;
    QString method; // "models" or "message"

    QJsonObject toJson() const;
    static core::Result<AIConnectionTestResult, core::DecodeError> fromJson(const QJsonObject &object);

    bool operator==(const AIConnectionTestResult &) const = default;
};

} // namespace ai
