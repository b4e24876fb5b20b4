#pragma once

// JobLimits: the request and size limits of one summary job, fixed when it is planned. The plan
// sheet plans every job with standard(). Stored in the job file under the field names.
// Thread: any. Plain value.

#include "core/DecodeError.h"
#include "core/Result.h"

#include <QJsonObject>

namespace ai::summaries {

struct JobLimits
{
    qint64 maxRequests = 60; // refused above it; the run stops sending map requests there
    qint64 maxRetriesPerBatch = 2; // kept with the job; no rule reads it
    qint64 maxTotalRetries = 8; // cap on the split retries of a job
    qint64 concurrency = 2; // batches per map wave
    qint64 maxPagesPerBatch = 25;
    qint64 maxInputTokensPerBatch = 12000; // upper bound of the batch token budget
    qint64 confirmAboveRequests = 20;
    qint64 confirmAboveInputTokens = 300000;

    static JobLimits standard() { return {}; }

    // Batches per wave as the run uses it: a file may hold 0 or less, which would be a loop that
    // sends nothing, so at least one.
    qint64 effectiveConcurrency() const { return concurrency < 1 ? 1 : concurrency; }

    QJsonObject toJson() const;
    static core::Result<JobLimits, core::DecodeError> fromJson(const QJsonObject &object);

    bool operator==(const JobLimits &) const = default;
};

} // namespace ai::summaries
