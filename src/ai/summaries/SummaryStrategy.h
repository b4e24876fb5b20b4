#pragma once

// SummaryStrategy: one request over all pages (singlePass) or map requests over batches followed by
// a reduce (mapReduce with the number of batches planned). In a job file an object with exactly one
// key naming the case: {"singlePass": {}} or {"mapReduce": {"batchCount": N}}.
// Thread: any. Plain value.

#include "core/DecodeError.h"
#include "core/Result.h"

#include <QJsonObject>

namespace ai::summaries {

struct SummaryStrategy
{
    enum class Kind { singlePass, mapReduce };

    Kind kind = Kind::singlePass;
    qint64 batchCount = 0; // mapReduce only

    static SummaryStrategy singlePass() { return {}; }
    static SummaryStrategy mapReduce(qint64 batchCount) { return {Kind::mapReduce, batchCount}; }

    QJsonObject toJson() const;
    // Fails with "Invalid number of keys found, expected one." unless the object has one key.
    static core::Result<SummaryStrategy, core::DecodeError> fromJson(const QJsonObject &object);

    bool operator==(const SummaryStrategy &) const = default;
};

} // namespace ai::summaries
