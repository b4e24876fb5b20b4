#pragma once

// The request-level pieces of a deck summary: the fixed prompt texts, the map request's parts and
// parameters, reading page notes back from a map reply, the reduce requests and their budget, and
// the texts of the finished summary's question and source pack. Everything the model reads here is
// a fixed English text (prompts are not localised); the question, label and pack scope the learner
// sees are looked up like the other summary texts.
//
// Thread: any. Pure functions, no input or output.

#include "ai/foundation/AIConnection.h"
#include "ai/foundation/AIModelCapabilities.h"
#include "ai/foundation/AIParameters.h"
#include "ai/foundation/AIRequest.h"
#include "ai/grounding/PageExtract.h"
#include "ai/practice/SummaryStyle.h"
#include "ai/summaries/PageCoverage.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace ai::summaries::requests {

// The note of a page the model found nothing on.
QString noContentMarker(); // "NO_CONTENT"
QString mapInstruction();
QString detailedInstruction();
QString conciseInstruction();
QString instruction(practice::SummaryStyle style);
QString noReadableText(); // "(no readable text on this page)"
// "Deck, page 3" with " (printed slide label: iv)" when the page has a printed label.
QString pageTitle(const QString &componentTitle, int page, const std::optional<QString> &printedLabel);
// "SOURCE [p3] — title", a line feed, "<<<", the text (or the no-text line when empty), ">>>".
QString sourceBlock(int page, const QString &title, const QString &text);
QString imageCaption(int page); // "Image of page 3 [p3]:"

// Map output limit: min(model maximum or 8192, max(1024, 160 × pages)).
qint64 mapOutputTokens(const std::optional<qint64> &modelMaximum, qsizetype pageCount);
// The connection's parameters for a map request of `pageCount` pages of `model`: the output limit
// above, and thinking off when the provider has a thinking switch and `model` is the connection's
// everyday model.
AIParameters mapParameters(
    const AIConnection &connection, const AIModelCapabilities &capabilities, const QString &model, qsizetype pageCount);
// Whether the page goes with an image too: its text is not good, it was not read by OCR, and the
// model takes images.
bool wantsPageImage(const grounding::PageExtract &extract, const AIModelCapabilities &capabilities);
// The map request around parts already built (SOURCE blocks and images, in page order); the
// instruction is appended last.
AIRequest mapRequest(QList<AIContentPart> parts, const QString &model, const AIParameters &parameters);

// Notes by page from a map reply: each line that starts with "[pN]" (optionally indented, with an
// optional colon) opens the note of page N, which runs to the next such line. Pages outside
// `batchPages`, unreadable numbers and empty notes are skipped; a note that starts with
// "NO_CONTENT" in any case is exactly "NO_CONTENT"; a later note for a page replaces an earlier one.
QMap<int, QString> parseMapReply(const QString &reply, const QList<int> &batchPages);
// Where a page with a note stands: noContent for "NO_CONTENT", else read by OCR, from its image
// (sparse or empty text on a model that takes images) or from its text.
PageCoverage coverageFor(
    const QString &note, const std::optional<grounding::PageExtract> &extract, const AIModelCapabilities &capabilities);

// "pages 3–40" (en dash); 1 for a missing end.
QString pagesLabel(const QList<int> &pages);
// The token budget of one reduce request: ⌊0.7 × max(window − 6096, 4000)⌋, window 32000 when unknown.
qint64 reduceBudget(const std::optional<qint64> &contextWindow);
// Consecutive groups of max(1, N / 4) sections, the last possibly shorter.
QList<QStringList> groups(const QStringList &sections);
// "[p3]\nnote" for every page of `pages` in order whose note exists and is not "NO_CONTENT".
QStringList noteSections(const QList<int> &pages, const QMap<int, QString> &pageNotes);
qint64 outputFloor(practice::SummaryStyle style); // 3000 detailed, 1500 concise
constexpr qint64 groupOutputFloor = 3000;
AIRequest reduceRequest(const QString &label, const QString &noteText, const QString &instruction, const QString &model,
    AIParameters parameters, qint64 outputFloor);

// The learner's side of a finished summary.
QString questionText(const QString &label, practice::SummaryStyle style); // "Summarise pages 1–40 (concise)"
QString attachmentLabel(qsizetype pageCount); // "40 pages"
QString packScope(int first, int last, const QString &componentTitle); // "Pages 1–40 of “Deck” (deck summary)"
QString taskLabel(); // "deckSummary"

} // namespace ai::summaries::requests
