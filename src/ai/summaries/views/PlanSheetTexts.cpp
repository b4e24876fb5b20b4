/*
 * Supplies the wording of the summary plan sheet, from button labels to the consent sentence and
 * the estimate lines. Plain labels go straight through sheetText. Formats with numbers pass on
 * through core::withIntegers, and formats with names or ready-made figures through withSheetTexts.
 * The lookup comes first in each case, so a translation is found by the unfilled format and not by
 * a sentence with values in it.
 */
#include "PlanSheetTexts.h"

#include "core/FormatPlaceholders.h"

#include <QCoreApplication>

#include <initializer_list>

namespace ai::summaries::plansheet {

namespace {

// Without a matching translation, translate gives the English text back, so callers get a usable
// format either way. The literal is the lookup key: rewording one below detaches it from its
// existing translations.
QString sheetText(const char *english)
{
    return QCoreApplication::translate("ai::summaries::views", english);
}

// Fills the "%@" placeholders in order, moving past each inserted text so that a name holding
// "%@" is never filled in turn.
QString withSheetTexts(QString format, std::initializer_list<QString> texts)
{
    static const QString placeholder = QStringLiteral("%@");
    qsizetype from = 0;
    for (const QString &text : texts) {
        const qsizetype at = format.indexOf(placeholder, from);
        // Texts left over once the placeholders run out are dropped; placeholders left over once
        // the texts run out stay in the result.
        if (at < 0)
            break;
        format.replace(at, placeholder.size(), text);
        // For "Sent to %@ (%@)." with the texts "%@" and "h", the first match is at 8 and the
        // search resumes at 10, so "h" lands in the brackets: "Sent to %@ (h).".
        from = at + text.size();
    }
    return format;
}

} // namespace

QString title()
{
    return sheetText("Summarise deck");
}

QString cancel()
{
    return sheetText("Cancel");
}

QString start()
{
    return sheetText("Start");
}

QString agreeAndStart()
{
    return sheetText("Agree and start");
}

QString style()
{
    return sheetText("Style");
}

QString fromPage(qint64 page)
{
    return core::withIntegers(sheetText("From page %lld"), {page});
}

QString toPage(qint64 page)
{
    return core::withIntegers(sheetText("To page %lld"), {page});
}

QString rangeFooter()
{
    return sheetText("Every selected page is read and accounted for. A focused question uses a few relevant pages "
                     "instead and is never presented as a deck summary.");
}

QString planHeader()
{
    return sheetText("Plan");
}

QString readingOnDevice()
{
    return sheetText("Reading the pages on this device\u2026");
}

QString preparePlan()
{
    return sheetText("Prepare plan");
}

QString consent(const QString &name, const QString &host)
{
    return withSheetTexts(sheetText("The pages you selected are sent to %@ at %@, using your own account there. The "
                                    "provider handles them under its own terms and may charge you. Varnel does not "
                                    "receive them."),
        {name, host});
}

QString unreadable(qint64 count)
{
    return core::withIntegers(sheetText("%lld pages have no readable text and this model cannot see images."), {count});
}

QString readThemOnDevice()
{
    return sheetText("Read them on this device (OCR)");
}

QString readingPage(qint64 page, qint64 k, qint64 n)
{
    return core::withIntegers(sheetText("Reading page %lld (%lld of %lld)\u2026"), {page, k, n});
}

QString skipThem()
{
    return sheetText("Skip them");
}

QString largeJobTitle()
{
    return sheetText("This is a large job");
}

QString startAnyway()
{
    return sheetText("Start anyway");
}

QString largeJobMessage(qint64 requests, const QString &inputTokens, const QString &name)
{
    // The count goes in while the names are still "%@", so a name that contains "%lld" cannot take
    // the number's place.
    return withSheetTexts(
        core::withIntegers(
            sheetText("%lld requests and %@ input tokens on %@. Your provider will charge for this."), {requests}),
        {inputTokens, name});
}

QString pagesAndRequests(qint64 pages, qint64 requests)
{
    return core::withIntegers(sheetText("%lld pages \u00B7 %lld requests"), {pages, requests});
}

QString tokenLine(const QString &inputTokens, const QString &outputTokens, const QString &model)
{
    // Filled strictly from left to right: a translation has to keep input, output and model in
    // this order.
    return withSheetTexts(
        sheetText("%@ input tokens, %@ output tokens on %@ (estimate)"), {inputTokens, outputTokens, model});
}

// Three decimals, rounded: 0.0126 becomes "0.013", and a positive cost below 0.0005 shows as
// "0.000".
QString costLine(double dollars)
{
    // The figure in the C locale's form, as the format asks: a full stop whatever the locale.
    return withSheetTexts(sheetText("\u2248 $%@ estimated \u2014 your provider's bill is authoritative"),
        {QString::asprintf("%.3f", dollars)});
}

QString sentTo(const QString &name, const QString &host)
{
    return withSheetTexts(sheetText("Sent to %@ (%@)."), {name, host});
}

} // namespace ai::summaries::plansheet
