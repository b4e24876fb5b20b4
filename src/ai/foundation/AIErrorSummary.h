#pragma once

// AIErrorSummary: the stored form of an AIError (kind, message at the time, provider detail),
// kept with a failed message or batch so it can be shown again after a restart.
// Thread: value type, any thread.

#include "AIError.h"
#include "core/DecodeError.h"
#include "core/Result.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace ai {

struct AIErrorSummary
{
    QString kind;
    QString message;
    std::optional<QString> detail;

    static AIErrorSummary from(const AIError &error);

    QJsonObject toJson() const;
    static core::Result<AIErrorSummary, core::DecodeError> fromJson(const QJsonObject &object);

    bool operator==(const AIErrorSummary &) const = default;
};

} // namespace ai
