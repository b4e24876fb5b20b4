/*
 * Returns the learner-facing sentences and labels, each looked up at the time of the call through
 * one translation helper, so a translator installed later applies from the next call on. Texts
 * with numbers are translated as a pattern first and filled in afterwards, since the lookup needs
 * the constant source text. No result is kept between calls.
 */
#include "PdfStudyTexts.h"

#include <QCoreApplication>

namespace study::pdf_texts {

namespace {

QString tr(const char *text)
{
    // The context and the source text together form the lookup key, so changing either loses the
    // existing translations; without a match the English text comes back.
    return QCoreApplication::translate("DocumentStudy", text);
}

} // namespace

QString noURL()
{
    return tr("Varnel did not provide a URL for this document.");
}

QString insecureURL()
{
    return tr("This document does not have a secure HTTPS URL.");
}

QString invalidResponse()
{
    return tr("The document returned an invalid response.");
}

QString notAPdf()
{
    return tr("This file could not be read as a PDF.");
}

QString noPages()
{
    return tr("This document has no pages.");
}

QString passwordProtected()
{
    return tr("This document is password protected and cannot be opened here.");
}

QString tooLarge()
{
    return tr("This document is too large to open here.");
}

QString timedOut()
{
    return tr("The document took too long to arrive. Check your connection and try again.");
}

QString transportFailed()
{
    return tr("The document could not be downloaded. Check your connection and try again.");
}

QString notStored()
{
    return tr("Varnel could not keep this document on this computer while opening it.");
}

QString sessionExpired()
{
    return tr("Your Varnel session has expired. Sign in again to open this document.");
}

QString notIncluded()
{
    return tr("This document is not included in your current access.");
}

QString noLongerThere()
{
    return tr("Varnel no longer has this document at the supplied address.");
}

QString otherStatus(int status)
{
    return tr("The document returned HTTP %1.").arg(QString::number(status));
}

QString pageIndicator(int page, int pageCount)
{
    // Numbered placeholders let a translation put the page count before the page without a change
    // here.
    return tr("Page %1 of %2").arg(QString::number(page), QString::number(pageCount));
}

QString matchPosition(int match, int matchCount)
{
    return tr("%1 of %2").arg(QString::number(match), QString::number(matchCount));
}

QString previousPage()
{
    return tr("Previous page");
}

QString nextPage()
{
    return tr("Next page");
}

QString thumbnailsName()
{
    return tr("Page thumbnails");
}

QString pageViewName()
{
    return tr("Document page");
}

QString zoomIn()
{
    return tr("Zoom in");
}

QString zoomOut()
{
    return tr("Zoom out");
}

QString zoomLevel(int percent)
{
    // The last percent sign is literal, as no digit follows it: 80 gives "80%".
    return tr("%1%").arg(QString::number(percent));
}

QString fitPage()
{
    return tr("Fit page");
}

} // namespace study::pdf_texts
