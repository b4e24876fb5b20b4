/*
 * Builds the viewer's texts from English source strings, which go through one helper that looks
 * them up under a single translation context. Nothing is cached: each call asks for the
 * translation again, so a translator installed later affects later calls. Most functions only name
 * a string; the few with parameters fill in or join values.
 */
#include "StudyViewerTexts.h"

#include <QCoreApplication>

namespace study::texts {

namespace {

QString tr(const char *text)
{
    // The context and the source text together form the lookup key, so changing either one loses
    // the existing translation. With no match the source text itself comes back, read as UTF-8,
    // which the ellipses and curly quotes below rely on.
    return QCoreApplication::translate("LernitComponentViewer", text);
}

} // namespace

QString done()
{
    return tr("Done");
}
QString bookmarkThisPlace()
{
    return tr("Bookmark this place");
}
QString removeBookmark()
{
    return tr("Remove bookmark");
}
QString askAI()
{
    return tr("Ask AI");
}
QString askAIOpen()
{
    return tr("Open");
}
QString askAIClosed()
{
    return tr("Closed");
}
QString searchThisDocument()
{
    return tr("Search this document");
}
QString previous()
{
    return tr("Previous");
}
QString next()
{
    return tr("Next");
}
QString previousComponent()
{
    return tr("Previous component");
}
QString nextComponent()
{
    return tr("Next component");
}
QString completed()
{
    return tr("Completed");
}
QString markComplete()
{
    return tr("Mark complete");
}
QString notCompleted()
{
    return tr("Not completed");
}

QString positionOf(qsizetype position, qsizetype count)
{
    // The position is shown as given, so callers count from 1. The numbered markers let a
    // translation put the count first.
    return tr("%1 of %2").arg(position).arg(count);
}

QString headerTitle(const QString &lernitTitle, const QString &courseTitle)
{
    // Without a course the separator goes too.
    if (courseTitle.isEmpty())
        return lernitTitle;
    return courseTitle + QStringLiteral(" · ") + lernitTitle;
}

QString openingDocument()
{
    return tr("Opening document…");
}
QString documentUnavailable()
{
    return tr("Document unavailable");
}
QString tryAgain()
{
    return tr("Try Again");
}
QString notSupported()
{
    return tr("Not supported in this version");
}

QString notSupportedDescription(const QString &kindLabel, const QString &webHost)
{
    return tr("Varnel describes this component as “%1”, which this version of the app cannot open. It will become "
              "available in a later update, and it remains accessible on %2.")
        .arg(kindLabel, webHost);
}

QString openingBookmark()
{
    return tr("Opening bookmark…");
}
QString couldNotOpenBookmark()
{
    return tr("Couldn’t open bookmark");
}
QString signIn()
{
    return tr("Sign in");
}
QString signInToOpen()
{
    return tr("Sign in to open this Lernit, or download the document for offline access.");
}
QString noLongerAvailable()
{
    return tr("This item is no longer available in the Lernit.");
}
QString backToLernits()
{
    return tr("Back to Lernits");
}
QString openedInBrowser()
{
    return tr("This page opens in your web browser.");
}
QString openInBrowserAgain()
{
    return tr("Open in Browser");
}

} // namespace study::texts
