#include "PlanSheetTexts.h"

#include "core/FormatPlaceholders.h"

#include <QCoreApplication>

#include <initializer_list>

namespace ai::summaries::plansheet {

namespace {

QString localized(const char *english)
{
    return QCoreApplication::translate("ai::summaries::views", english);
}

// Fills the "%@" placeholders in order, moving past each inserted text so that a name holding
// "%@" is never filled in turn.
QString withTexts(QString format, std::initializer_list<QString> texts)
{
    static const QString placeholder = QStringLiteral("%@");
    qsizetype from = 0;
    for (const QString &text : texts) {
        const qsizetype at = format.indexOf(placeholder, from);
        if (at < 0)
            break;
        format.replace(at, placeholder.size(), text);
        from = at + text.size();
    }
    return format;
}

} // namespace

QString title()
{
    return localized("Summarise deck");
}

QString cancel()
{
    return localized("Cancel");
}

QString start()
{
    return localized("Start");
}

QString agreeAndStart()
{
    return localized("Agree and start");
}

QString style()
{
    return localized("Style");
}

QString fromPage(qint64 page)
{
    return core::withIntegers(localized("From page %lld"), {page});
}

QString toPage(qint64 page)
{
    return core::withIntegers(localized("To page %lld"), {page});
}

QString rangeFooter()
{
    return localized("Every selected page is read and accounted for. A focused question uses a few relevant pages "
                     "instead and is never presented as a deck summary.");
}

QString planHeader()
{
    return localized("Plan");
}

QString readingOnDevice()
{
    return localized("Reading the pages on this device\u2026");
}

QString preparePlan()
{
    return localized("Prepare plan");
}

QString consent(const QString &name, const QString &host)
{
    return withTexts(localized("The pages you selected are sent to %@ at %@, using your own account there. The "
                               "provider handles them under its own terms and may charge you. Varnel does not "
                               "receive them."),
        {name, host});
}

QString unreadable(qint64 count)
{
    return core::withIntegers(localized("%lld pages have no readable text and this model cannot see images."), {count});
}

QString readThemOnDevice()
{
    return localized("Read them on this device (OCR)");
}

QString readingPage(qint64 page, qint64 k, qint64 n)
{
    return core::withIntegers(localized("Reading page %lld (%lld of %lld)\u2026"), {page, k, n});
}

QString skipThem()
{
    return localized("Skip them");
}

QString largeJobTitle()
{
    return localized("This is a large job");
}

QString startAnyway()
{
    return localized("Start anyway");
}

QString largeJobMessage(qint64 requests, const QString &inputTokens, const QString &name)
{
    return withTexts(
        core::withIntegers(
            localized("%lld requests and %@ input tokens on %@. Your provider will charge for this."), {requests}),
        {inputTokens, name});
}

QString pagesAndRequests(qint64 pages, qint64 requests)
{
    return core::withIntegers(localized("%lld pages \u00B7 %lld requests"), {pages, requests});
}

QString tokenLine(const QString &inputTokens, const QString &outputTokens, const QString &model)
{
    return withTexts(
        localized("%@ input tokens, %@ output tokens on %@ (estimate)"), {inputTokens, outputTokens, model});
}

QString costLine(double dollars)
{
    // The figure in the C locale's form, as the format asks: a full stop whatever the locale.
    return withTexts(localized("\u2248 $%@ estimated \u2014 your provider's bill is authoritative"),
        {QString::asprintf("%.3f", dollars)});
}

QString sentTo(const QString &name, const QString &host)
{
    return withTexts(localized("Sent to %@ (%@)."), {name, host});
}

} // namespace ai::summaries::plansheet
