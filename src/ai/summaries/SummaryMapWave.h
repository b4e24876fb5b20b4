#pragma once

// Applying the replies of one wave of map requests to a summary job: attempts and requests are
// counted whatever the outcome, notes become page notes and coverage, pages a first reply left out
// go out once more in two split batches while the retry budget lasts, and the request cap fails
// whatever is still pending. Kept apart from the run so the bookkeeping is tested on plain values.
//
// Thread: any. Pure functions over the job given.

#include "ai/foundation/AIError.h"
#include "ai/foundation/AIUsage.h"
#include "ai/summaries/PageCoverage.h"
#include "ai/summaries/SummaryJob.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace ai::summaries {

// What one job request gave back: the answer text and the usage the provider reported, or an error.
struct ReplyOutcome
{
    QString text;
    std::optional<AIUsage> usage;
    std::optional<AIError> error;

    static ReplyOutcome success(QString text, std::optional<AIUsage> usage) { return {std::move(text), usage, {}}; }
    static ReplyOutcome failure(AIError error) { return {{}, {}, std::move(error)}; }
    bool succeeded() const { return !error.has_value(); }
};

namespace mapwave {

struct Result
{
    qsizetype batchIndex = 0;
    ReplyOutcome outcome;
};

struct Applied
{
    bool rateLimited = false; // later waves hold one batch
    bool stopped = false; // an error that no further request can get past
};

// Errors after which no further map request is sent: the key, the account or the model is wrong.
bool isStopError(const AIError &error);

// Coverage of a noted page: see requests::coverageFor.
using CoverageOf = std::function<PageCoverage(int page, const QString &note)>;

// Applies the results in order to `job` (results naming a batch the job no longer has are passed
// over). Does not stamp, publish or save.
Applied apply(SummaryJob &job, const QList<Result> &results, const CoverageOf &coverageOf);
// After a stop error: pending batches and pending pages fail.
void failPending(SummaryJob &job);

} // namespace mapwave

} // namespace ai::summaries
