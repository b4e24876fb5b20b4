#pragma once

// SummaryBatch: one map request's worth of pages of a summary job. Ids are unique within the job
// (planning numbers 0, 1, 2 …; batches added later take numbers above the highest). Stored in the
// job file under the field names; `usage` and `failureReason` are left out when absent.
// Thread: any. Plain value.

#include "ai/foundation/AIUsage.h"
#include "core/DecodeError.h"
#include "core/Result.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace ai::summaries {

struct SummaryBatch
{
    enum class State { pending, running, done, failed };

    qint64 id = 0;
    QList<int> pages; // ascending, 1-based
    State state = State::pending;
    qint64 attempts = 0; // map requests sent for it
    std::optional<AIUsage> usage; // of its last successful reply
    std::optional<QString> failureReason; // of its last failed request

    static QString rawValue(State state);
    static std::optional<State> stateFromRaw(const QString &raw);

    QJsonObject toJson() const;
    static core::Result<SummaryBatch, core::DecodeError> fromJson(const QJsonObject &object);

    bool operator==(const SummaryBatch &) const = default;
};

} // namespace ai::summaries
