#pragma once

// SummaryPlan: what planning gives the plan sheet: the planned job (state planned), the pages that
// cannot be read and cannot go as images to this model, whether the job is large enough to ask a
// second time, and the refusal when it needs more requests than its limit.
// Equality: all four fields. Thread: any. Plain value.

#include "ai/summaries/SummaryJob.h"

#include <QList>
#include <QString>

#include <optional>

namespace ai::summaries {

struct SummaryPlan
{
    SummaryJob job;
    QList<int> unreadablePages; // ascending
    bool needsSecondConfirmation = false; // also computed for a refused plan
    std::optional<QString> refused;

    friend bool operator==(const SummaryPlan &, const SummaryPlan &) = default;
};

} // namespace ai::summaries
