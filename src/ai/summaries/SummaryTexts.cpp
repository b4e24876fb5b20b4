/*
 * Builds the learner-facing wording of the summary jobs and maps the summary style to and from its
 * raw word. Each text function looks up its English wording first and fills in numbers and page
 * lists afterwards, so a translation is found by the unfilled pattern. The functions share no
 * state and can be called in any order.
 */
#include "SummaryTexts.h"

#include "core/FormatPlaceholders.h"

#include <QCoreApplication>

namespace ai::summaries {

namespace {

// The English wording is itself the lookup key, so changing a text here detaches its translations.
// Where no translation is found, Qt hands back the English text, placeholders included.
QString localized(const char *english)
{
    return QCoreApplication::translate("ai::summaries", english);
}

// At most the first six pages, in the order given, as "4, 7, 9"; nothing marks a cut list.
QString pageList(const QList<int> &pages)
{
    // Pages 1 to 8 give "1, 2, 3, 4, 5, 6"; an empty list gives an empty string.
    QStringList numbers;
    for (qsizetype i = 0; i < pages.size() && i < 6; ++i)
        numbers << QString::number(pages[i]);
    return numbers.join(u", ");
}

} // namespace

namespace texts {

QString coverageLine(const QStringList &parts)
{
    // The parts arrive as finished texts and are joined as they are; an empty list leaves the
    // label with nothing after it.
    return core::withText(localized("Coverage: %@"), parts.join(QStringLiteral(" \u00B7 ")));
}

QString pagesSelected(qint64 count)
{
    return core::withIntegers(localized("%lld pages selected"), {count});
}

QString summarised(qint64 count)
{
    return core::withIntegers(localized("%lld summarised"), {count});
}

QString readByOCR(qint64 count)
{
    return core::withIntegers(localized("%lld read by OCR"), {count});
}

QString fromPageImages(qint64 count)
{
    return core::withIntegers(localized("%lld from page images"), {count});
}

QString noReadableContent(qint64 count, const QList<int> &pages)
{
    // The count is filled in first, then the page list takes the remaining %@. With count 8 and
    // pages 1 to 8 the text names eight pages' worth but lists six, so the count is the figure to
    // rely on.
    return core::withText(core::withIntegers(localized("%lld no readable content (p. %@)"), {count}), pageList(pages));
}

QString skipped(qint64 count)
{
    return core::withIntegers(localized("%lld skipped"), {count});
}

QString failed(qint64 count, const QList<int> &pages)
{
    return core::withText(core::withIntegers(localized("%lld failed (p. %@)"), {count}), pageList(pages));
}

QString notYetDone(qint64 count)
{
    return core::withIntegers(localized("%lld not yet done"), {count});
}

QString refusal(qint64 requests, qint64 maxRequests)
{
    // The values follow the order of the placeholders: requests needed, then the limit.
    return core::withIntegers(
        localized("This would need %lld requests, more than the limit of %lld. Choose a smaller page range."),
        {requests, maxRequests});
}

QString readingPages(qint64 batch, qint64 batchCount)
{
    return core::withIntegers(localized("Reading pages \u2014 batch %lld of %lld"), {batch, batchCount});
}

QString writingTheSummary()
{
    return localized("Writing the summary");
}

QString noPageSummarised()
{
    return localized("No page could be summarised.");
}

QString documentChanged()
{
    return localized("The document has changed since this summary was planned. Start a new summary.");
}

QString summaryComplete()
{
    return localized("Summary complete");
}

QString partialSummary()
{
    return localized("Partial summary");
}

QString connectionRemoved()
{
    return localized("The AI connection of this summary was removed. The summary is paused.");
}

QString consentMissing()
{
    return localized("Agree to send pages to this connection's provider before the summary goes on.");
}

QString deckNotOpen()
{
    return localized("The deck of this summary is no longer open. The summary is paused.");
}

QString pagesLeftOut(qint64 count, const QList<int> &pages)
{
    return core::withText(
        core::withIntegers(localized("%lld page(s) are missing from the summary: a request failed (p. %@)."), {count}),
        pageList(pages));
}

} // namespace texts

// A fixed, untranslated word that summaryStyleFromRaw reads back; displayName changes with the
// language and can't take its place.
QString rawValue(practice::SummaryStyle style)
{
    return style == practice::SummaryStyle::detailed ? QStringLiteral("detailed") : QStringLiteral("concise");
}

// The match is exact and case-sensitive: "Concise" or an empty string gives no style, and the
// caller decides what that means.
std::optional<practice::SummaryStyle> summaryStyleFromRaw(const QString &raw)
{
    if (raw == u"concise")
        return practice::SummaryStyle::concise;
    if (raw == u"detailed")
        return practice::SummaryStyle::detailed;
    return std::nullopt;
}

QString displayName(practice::SummaryStyle style)
{
    return style == practice::SummaryStyle::detailed ? localized("Detailed") : localized("Concise");
}

} // namespace ai::summaries
