#pragma once

// SummaryJob: one learner request to summarise a page range of the open PDF deck, with its whole
// plan (map batches), its progress (a coverage entry per page), the notes the map replies wrote,
// its limits, usage and request counters, and once finished the id of the answer message. Planning
// makes it, the runner changes copies of it and publishes them, and the job file keeps it so that a
// paused or partial job can be resumed after a restart.
//
// File form: the object {"schemaVersion": 1, "job": {…}} written with the AI files' encoder (sorted
// keys, dates as seconds since 1970). Keys are the field names; enumerations their raw strings;
// `ledger` and `pageNotes` objects keyed by the page number in decimal; absent optionals left out.
// Reading requires every other key and fails on an unknown raw string or a strategy object without
// exactly one key. What the file may hold beyond that is made sound on reading (see fromJson).
//
// Equality: all 23 fields. Thread: any. Plain value.

#include "ai/foundation/AIUsage.h"
#include "ai/grounding/SourceRef.h"
#include "ai/practice/SummaryStyle.h"
#include "ai/summaries/JobLimits.h"
#include "ai/summaries/JobState.h"
#include "ai/summaries/PageCoverage.h"
#include "ai/summaries/SummaryBatch.h"
#include "ai/summaries/SummaryStrategy.h"
#include "core/DecodeError.h"
#include "core/JsonWrite.h"
#include "core/Result.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

namespace ai::summaries {

struct SummaryJob
{
    static constexpr qint64 currentSchemaVersion = 1;

    qint64 schemaVersion = currentSchemaVersion;
    QUuid id;
    QUuid conversationID; // names the job's folder
    grounding::SourceRef componentRef; // locator: the page range as the learner asked for it
    QList<int> pages; // ascending, 1-based: the pages of the clamped range that could be extracted
    practice::SummaryStyle style = practice::SummaryStyle::concise;
    QUuid connectionID;
    QString connectionName;
    QString model;
    SummaryStrategy strategy;
    JobState state = JobState::planned;
    QList<SummaryBatch> batches; // in creation order
    QMap<int, PageCoverage> ledger; // one entry per page of `pages`
    QMap<int, QString> pageNotes; // "NO_CONTENT" marks a page with nothing to summarise
    JobLimits limits;
    AIUsage usage;
    qint64 requestsMade = 0;
    qint64 retriesUsed = 0;
    std::optional<QUuid> resultMessageID;
    qint64 estimatedInputTokens = 0;
    qint64 estimatedOutputTokens = 0;
    QDateTime createdAt;
    QDateTime updatedAt;

    // Some page still pending or failed.
    bool hasUnfinishedPages() const;
    qint64 finishedBatchCount() const; // batches in state done
    // How many ledger entries hold each value; values that occur only.
    QMap<PageCoverage, qint64> coverageCounts() const;
    // "Coverage: 12 pages selected · 9 summarised · 1 read by OCR · 2 no readable content (p. 4, 7)"
    QString coverageText() const;
    // The pages whose ledger entry holds `coverage`, ascending.
    QList<int> pagesWith(PageCoverage coverage) const;
    // The highest batch id, or -1 without batches.
    qint64 highestBatchID() const;

    // The job object (without the file's wrapper). Fails only when the component reference cannot
    // be written.
    core::Result<QJsonObject, core::json::EncodeError> toJson() const;
    // Reads a job object. Beyond the strict keys, what an edited or damaged file may hold is made
    // sound: pages sorted without repeats; ledger entries and notes of pages outside `pages`
    // dropped and missing ledger entries pending (so no page is lost); batch pages outside `pages`
    // dropped; a repeated batch id renumbered above the highest one. A ledger or note key that is
    // not a page number fails the read.
    static core::Result<SummaryJob, core::DecodeError> fromJson(const QJsonObject &object);

    // The stored record: {"schemaVersion": 1, "job": …}.
    core::Result<QJsonObject, core::json::EncodeError> toFileJson() const;
    static core::Result<SummaryJob, core::DecodeError> fromFileJson(const QJsonObject &object);

    friend bool operator==(const SummaryJob &, const SummaryJob &) = default;
};

} // namespace ai::summaries
