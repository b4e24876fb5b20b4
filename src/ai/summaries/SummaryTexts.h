#pragma once

// Every text of the summary jobs that the learner sees, in one place: the coverage line, the
// refusal of a plan that needs too many requests, the runner's phase lines and the style names.
// Each is looked up by its English wording ("ai::summaries" context) before its whole numbers are
// filled in. Thread: any (translation lookups are thread-safe). Pure functions.

#include "ai/practice/SummaryStyle.h"

#include <QList>
#include <QString>

#include <optional>

namespace ai::summaries {

namespace texts {

QString coverageLine(const QStringList &parts); // "Coverage: " and the parts joined by " · "
QString pagesSelected(qint64 count);
QString summarised(qint64 count);
QString readByOCR(qint64 count);
QString fromPageImages(qint64 count);
QString noReadableContent(qint64 count, const QList<int> &pages);
QString skipped(qint64 count);
QString failed(qint64 count, const QList<int> &pages);
QString notYetDone(qint64 count);

QString refusal(qint64 requests, qint64 maxRequests);

QString readingPages(qint64 batch, qint64 batchCount); // "Reading pages — batch 4 of 10"
QString writingTheSummary();
QString noPageSummarised();
QString documentChanged();
QString summaryComplete();
QString partialSummary();
QString connectionRemoved();
QString consentMissing();
QString deckNotOpen();
QString pagesLeftOut(qint64 count, const QList<int> &pages);

} // namespace texts

QString rawValue(practice::SummaryStyle style);
std::optional<practice::SummaryStyle> summaryStyleFromRaw(const QString &raw);
QString displayName(practice::SummaryStyle style);

} // namespace ai::summaries
