/*
 * Builds the map and reduce requests of a deck summary and reads the page notes back in between.
 * Pages go out in source blocks tagged [pN]; parseMapReply() looks for the same tag at line starts
 * and cuts the reply into notes by page. coverageFor() grades a note, and noteSections() tags the
 * useful ones again as input for reduceRequest(). The no-content marker ties these steps together:
 * it is normalised while parsing and compared exactly afterwards.
 */
#include "SummaryRequests.h"

#include "ai/conversations/AITask.h"
#include "ai/summaries/SummaryTexts.h"
#include "core/FormatPlaceholders.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

namespace ai::summaries::requests {

namespace {

constexpr qint64 unknownOutputMaximum = 8192;
constexpr qint64 mapOutputMinimum = 1024;
constexpr qint64 mapOutputPerPage = 160;
constexpr qint64 unknownContextWindow = 32000;
// The reduce request's own prompt and the answer need room beside the notes.
constexpr qint64 reduceReserve = 4096 + 2000;
constexpr qint64 reduceMinimumRoom = 4000;

QString localized(const char *english)
{
    return QCoreApplication::translate("ai::summaries", english);
}

// (?m) lets ^ match at each line start, so a [p3] cited in the middle of a sentence does not open
// a note. The pattern is built on first use and shared afterwards.
const QRegularExpression &noteLinePattern()
{
    static const QRegularExpression pattern(QStringLiteral("(?m)^\\s*\\[p(\\d+)\\]\\s*:?"));
    return pattern;
}

} // namespace

QString noContentMarker()
{
    return QStringLiteral("NO_CONTENT");
}

QString mapInstruction()
{
    // The prompt library holds the map instruction with the other task prompts.
    return conversations::AITask::deckMap().userPrompt(QString());
}

// Starts with a space and no subject because reduceRequest() puts it straight after the label:
// "notes for pages 1–40 of a slide deck. Write a detailed summary".
QString detailedInstruction()
{
    return QStringLiteral(" of a slide deck. Write a detailed summary organised by topic, each section with its page "
                          "range, at most 900 words, then a short list of definitions. Cite page markers.");
}

QString conciseInstruction()
{
    return QStringLiteral(" of a slide deck. Write a concise summary of the whole deck: at most 250 words, "
                          "5\u20138 bullet points, then a short \"Key formulas\" list if there are any. Cite page "
                          "markers.");
}

QString instruction(practice::SummaryStyle style)
{
    return style == practice::SummaryStyle::detailed ? detailedInstruction() : conciseInstruction();
}

QString noReadableText()
{
    return QStringLiteral("(no readable text on this page)");
}

QString pageTitle(const QString &componentTitle, int page, const std::optional<QString> &printedLabel)
{
    QString title = componentTitle + QStringLiteral(", page ") + QString::number(page);
    if (printedLabel)
        title += QStringLiteral(" (printed slide label: ") + *printedLabel + u')';
    return title;
}

// The [pN] tag has the form noteLinePattern() looks for in the reply; changing one without the
// other would leave notes unmatched.
QString sourceBlock(int page, const QString &title, const QString &text)
{
    return QStringLiteral("SOURCE [p") + QString::number(page) + QStringLiteral("] \u2014 ") + title
        + QStringLiteral("\n<<<\n") + (text.isEmpty() ? noReadableText() : text) + QStringLiteral("\n>>>");
}

QString imageCaption(int page)
{
    const QString number = QString::number(page);
    return QStringLiteral("Image of page ") + number + QStringLiteral(" [p") + number + QStringLiteral("]:");
}

qint64 mapOutputTokens(const std::optional<qint64> &modelMaximum, qsizetype pageCount)
{
    // 6 pages want 960 and are raised to 1024, 10 pages want 1600, and 100 pages want 16000 but
    // stop at 8192 when the model's maximum is unknown. The maximum is applied last, so it wins
    // even when it is below 1024.
    const qint64 wanted = std::max<qint64>(mapOutputMinimum, mapOutputPerPage * qint64(pageCount));
    return std::min(modelMaximum.value_or(unknownOutputMaximum), wanted);
}

AIParameters mapParameters(
    const AIConnection &connection, const AIModelCapabilities &capabilities, const QString &model, qsizetype pageCount)
{
    AIParameters parameters = connection.parameters;
    parameters.maxOutputTokens = mapOutputTokens(capabilities.maxOutputTokens, pageCount);
    // Page notes need no deliberation; the complex model keeps the learner's choice.
    if (connection.dialect.thinkingToggle != u"none" && model == connection.model(AIModelTier::everyday))
        parameters.thinkingEnabled = false;
    return parameters;
}

// The planner's walk uses the same test to add the image cost and count images, and so does the
// image case in coverageFor(). The three must change together, or budget and coverage would follow
// a different rule from the request.
bool wantsPageImage(const grounding::PageExtract &extract, const AIModelCapabilities &capabilities)
{
    return extract.quality != grounding::ExtractionQuality::Good && extract.method != grounding::ExtractionMethod::Ocr
        && capabilities.imageInput == Tri::yes;
}

AIRequest mapRequest(QList<AIContentPart> parts, const QString &model, const AIParameters &parameters)
{
    parts.append(AIContentPart::text(mapInstruction()));
    AIRequest request;
    request.model = model;
    request.system = conversations::AITask::systemPrompt(true, std::nullopt);
    request.turns.append(AITurn {AIRole::user, std::move(parts), {}, std::nullopt});
    request.parameters = parameters;
    request.responseFormat = AIResponseFormat::text();
    request.wantsNativeCitations = false;
    return request;
}

QMap<int, QString> parseMapReply(const QString &reply, const QList<int> &batchPages)
{
    QMap<int, QString> notes;
    struct Marker
    {
        qsizetype start;
        qsizetype end;
        QString digits;
    };
    // Markers are collected before any note is cut, so that a note ends where the next marker
    // starts, even when that marker names a page outside the batch. For pages 3 and 4, the lines
    // "[p3]: Cells divide.", "[p9] x" and "[p4] no_content" give "Cells divide." for 3 and the
    // no-content marker for 4; the text of 9 is dropped.
    QList<Marker> markers;
    QRegularExpressionMatchIterator it = noteLinePattern().globalMatch(reply);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        markers.append({match.capturedStart(), match.capturedEnd(), match.captured(1)});
    }
    for (qsizetype i = 0; i < markers.size(); ++i) {
        bool ok = false;
        // Digits too long for an int are no page of any deck.
        const int page = markers[i].digits.toInt(&ok, 10);
        if (!ok || !batchPages.contains(page))
            continue;
        const qsizetype end = i + 1 < markers.size() ? markers[i + 1].start : reply.size();
        const QString note = reply.mid(markers[i].end, end - markers[i].end).trimmed();
        // The page stays out of the map, so a bare tag is not taken for a page without content,
        // nor does it wipe an earlier note.
        if (note.isEmpty())
            continue;
        // Whatever follows the marker is cut off, because later steps compare the whole note with
        // it.
        notes.insert(page, note.toUpper().startsWith(noContentMarker()) ? noContentMarker() : note);
    }
    return notes;
}

PageCoverage coverageFor(
    const QString &note, const std::optional<grounding::PageExtract> &extract, const AIModelCapabilities &capabilities)
{
    if (note == noContentMarker())
        return PageCoverage::noContent;
    if (!extract)
        return PageCoverage::summarised;
    // Tested before the quality: a page read by OCR is not sent as an image, however poor its
    // text.
    if (extract->method == grounding::ExtractionMethod::Ocr)
        return PageCoverage::summarisedFromOCR;
    if (extract->quality != grounding::ExtractionQuality::Good && capabilities.imageInput == Tri::yes)
        return PageCoverage::summarisedFromImage;
    return PageCoverage::summarised;
}

QString pagesLabel(const QList<int> &pages)
{
    // Takes the ends of the list as they stand, so the pages must be in order. Gaps do not show:
    // 3, 5 and 9 give "pages 3–9".
    const int first = pages.isEmpty() ? 1 : pages.first();
    const int last = pages.isEmpty() ? 1 : pages.last();
    return QStringLiteral("pages ") + QString::number(first) + u'\u2013' + QString::number(last);
}

qint64 reduceBudget(const std::optional<qint64> &contextWindow)
{
    const qint64 window = contextWindow.value_or(unknownContextWindow);
    // An unknown window leaves 25904 tokens; 0.7 of that is 18132.8, cut to 18132.
    return qint64(0.7 * double(std::max(window - reduceReserve, reduceMinimumRoom)));
}

QList<QStringList> groups(const QStringList &sections)
{
    // The floor of 1 keeps the loop below advancing when there are fewer than 4 sections. 8
    // sections give 4 groups of 2, 9 give five (2, 2, 2, 2, 1), and 7 give seven of 1.
    const qsizetype size = std::max<qsizetype>(1, sections.size() / 4);
    QList<QStringList> result;
    for (qsizetype from = 0; from < sections.size(); from += size)
        result.append(sections.mid(from, size));
    return result;
}

// An empty result means there is nothing to reduce, and the run loop fails the job on it.
QStringList noteSections(const QList<int> &pages, const QMap<int, QString> &pageNotes)
{
    QStringList sections;
    for (int page : pages) {
        const auto note = pageNotes.constFind(page);
        if (note == pageNotes.cend() || note.value() == noContentMarker())
            continue;
        sections.append(QStringLiteral("[p") + QString::number(page) + QStringLiteral("]\n") + note.value());
    }
    return sections;
}

qint64 outputFloor(practice::SummaryStyle style)
{
    return style == practice::SummaryStyle::detailed ? 3000 : 1500;
}

AIRequest reduceRequest(const QString &label, const QString &noteText, const QString &instruction, const QString &model,
    AIParameters parameters, qint64 outputFloor)
{
    // Only ever raises the limit: with a floor of 3000, 2000 becomes 3000 and 8000 stays.
    parameters.maxOutputTokens = std::max(parameters.maxOutputTokens, outputFloor);
    AIRequest request;
    request.model = model;
    request.system = conversations::AITask::systemPrompt(true, std::nullopt);
    const QString prompt
        = QStringLiteral("Below are page-by-page notes for ") + label + instruction + QStringLiteral("\n\n") + noteText;
    request.turns.append(AITurn {AIRole::user, {AIContentPart::text(prompt)}, {}, std::nullopt});
    request.parameters = std::move(parameters);
    request.responseFormat = AIResponseFormat::text();
    request.wantsNativeCitations = false;
    return request;
}

QString questionText(const QString &label, practice::SummaryStyle style)
{
    // The label goes in first: a style name can never hold a placeholder, a label may be anything.
    return core::withText(core::withText(localized("Summarise %@ (%@)"), label), displayName(style).toLower());
}

QString attachmentLabel(qsizetype pageCount)
{
    return core::withIntegers(localized("%lld pages"), {qint64(pageCount)});
}

QString packScope(int first, int last, const QString &componentTitle)
{
    // The title last: learner data must never be read as a placeholder.
    return core::withText(
        core::withIntegers(localized("Pages %lld\u2013%lld of \u201C%@\u201D (deck summary)"), {first, last}),
        componentTitle);
}

QString taskLabel()
{
    return QStringLiteral("deckSummary");
}

} // namespace ai::summaries::requests
