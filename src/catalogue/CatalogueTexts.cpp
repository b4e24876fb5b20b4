/*
 * Looks up each text by its English wording at the moment of the call, so a language installed
 * later applies to later calls only; strings already returned keep their wording. Texts with
 * numbers are translated first and filled afterwards, which lets one translation serve every
 * value.
 */
#include "CatalogueTexts.h"

#include "core/FormatPlaceholders.h"

#include <QCoreApplication>

#include <initializer_list>

namespace catalogue::texts {

namespace {

// Qt returns the English text itself when no translation matches. The comment takes part in the
// lookup, so changing either string detaches its existing translations.
QString tr(const char *english, const char *comment = nullptr)
{
    return QCoreApplication::translate("catalogue", english, comment);
}

using core::withIntegers;

} // namespace

QString varnelInstructor()
{
    return tr("Varnel instructor", "Fallback when the API has no instructor name");
}

QString lernitComponent()
{
    return tr("Lernit component");
}

QString video()
{
    return tr("Video");
}

QString pdf()
{
    return tr("PDF");
}

QString slides()
{
    return tr("Slides");
}

QString notebook()
{
    return tr("Notebook");
}

QString file()
{
    return tr("File");
}

QString serverStatus(qint64 status)
{
    // A status of 503 gives "Varnel returned HTTP 503."
    return withIntegers(tr("Varnel returned HTTP %lld."), {status});
}

QString invalidResponse()
{
    return tr("Varnel returned an invalid response.");
}

QString malformedData()
{
    return tr("The Lernit data could not be decoded.");
}

QString catalogueTooLarge()
{
    return tr("Varnel sent more catalogue data than this app can hold.");
}

QString rateLimited()
{
    return tr("The Varnel API rate limit was reached. Try again shortly.");
}

QString requestCancelled()
{
    return tr("The request was cancelled.");
}

QString partialCatalogue(qint64 loadedPages, qint64 lastPage)
{
    // The list order must match the placeholders: 3 and 5 read "Loaded 3 of 5".
    return withIntegers(
        tr("Loaded %lld of %lld catalogue pages. Showing everything received plus the last saved Lernits."),
        {loadedPages, lastPage});
}

QString offlineCatalogue()
{
    return tr("Couldn\u2019t reach Varnel. Showing the last saved catalogue.");
}

QString partialCourses(qint64 shownCourses, qint64 total)
{
    return withIntegers(tr("Showing %lld of %lld Varnel courses."), {shownCourses, total});
}

} // namespace catalogue::texts
