#pragma once

// SummaryPlanning: the arithmetic of planning a summary job from the pages' extracts: the batch
// token budget, the walk that cuts the pages into map batches, the estimates and the verdict.
// The runner's plan() reads the pages and hands them here; nothing is sent anywhere.
//
// The walk: a page goes as an image when its text is poor (quality not good), was not recognised
// on the device and the model takes images; it then costs 1000 tokens more. Poor pages that cannot
// go as images are listed as unreadable and still batched. A batch closes before a page that would
// take it over the budget, when it holds the most pages a batch may hold, or before an image page
// when it holds as many images as the model takes per request (8 when unknown).
//
// Thread: any. Pure functions.

#include "ai/foundation/AIModelCapabilities.h"
#include "ai/grounding/PageExtract.h"
#include "ai/grounding/SourceRef.h"
#include "ai/practice/SummaryStyle.h"
#include "ai/summaries/JobLimits.h"
#include "ai/summaries/SummaryBatch.h"
#include "ai/summaries/SummaryPlan.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace ai::summaries::planning {

inline constexpr qint64 unknownContextWindow = 32000;
inline constexpr qint64 perPageTokens = 40;
inline constexpr qint64 imagePageTokens = 1000;
inline constexpr qint64 unknownImagesPerRequest = 8;

// min(maxInputTokensPerBatch, ⌊0.6 × max(window − 4096 − 2000, 4000)⌋); 32000 for an unknown window.
qint64 batchBudget(std::optional<qint64> contextWindow, const JobLimits &limits);

struct Walk
{
    QList<SummaryBatch> batches; // ids 0, 1, 2 …, pending
    QList<int> unreadablePages;
};
Walk walk(const QList<grounding::PageExtract> &extracts, const AIModelCapabilities &capabilities, qint64 budget,
    const JobLimits &limits);

// B + ⌈B / 8⌉ (only when B > 8) + 1: the map requests, the group reduces and the final one.
qint64 requestCount(qint64 batchCount);
// Σ (token estimate + 40) over the extracts + 900 per batch.
qint64 inputTokens(const QList<grounding::PageExtract> &extracts, qint64 batchCount);
// 60 per page + 1500 (detailed) or 500 (concise).
qint64 outputTokens(qint64 pageCount, practice::SummaryStyle style);

// Everything a plan needs besides the extracts.
struct Request
{
    practice::SummaryStyle style = practice::SummaryStyle::concise;
    QUuid connectionID;
    QString connectionName;
    QString model;
    AIModelCapabilities capabilities;
    QUuid conversationID;
    grounding::SourceRef componentRef;
    JobLimits limits;
    QUuid jobID;
    QDateTime now;
};
SummaryPlan plan(const QList<grounding::PageExtract> &extracts, const Request &request);

} // namespace ai::summaries::planning
