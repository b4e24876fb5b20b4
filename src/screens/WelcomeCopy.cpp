/*
 * Supplies the welcome texts as plain value lists, built from literals on each call with no state
 * kept between calls. A list already handed out keeps its language, so a caller must ask again
 * after the language changes.
 */
#include "WelcomeCopy.h"

#include "ui/AppLinks.h"

#include <QCoreApplication>

namespace screens {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("WelcomeCopy", text);
}

} // namespace

// The host name is filled in after translation, so %1 stays part of the lookup key and a
// translator can place it anywhere in the sentence.
QList<WelcomeCopy::Capability> WelcomeCopy::capabilities()
{
    return {
        {QStringLiteral("square.grid.2x2"), tr("Browse the whole catalogue"),
            tr("Every public Lernit and Course on %1, searchable by title, summary and instructor — no account needed.")
                .arg(ui::platformHostName())},
        {QStringLiteral("play.rectangle.fill"), tr("Study and pick up where you stopped"),
            tr("Sign in to open the lessons you are enrolled in. Videos and documents reopen at the exact place you "
               "left them.")},
        // Handwriting here is done with a pen tablet or the mouse.
        {QStringLiteral("pencil.and.scribble"), tr("Take notes beside the lesson"),
            tr("Typed notes with formulas, handwritten notes with a pen tablet or the mouse, and bookmarks that point "
               "at a moment in a video or a page in a document.")},
        {QStringLiteral("arrow.down.circle.fill"), tr("Keep material for offline study"),
            tr("Save Lernit details, and download the files Varnel makes available, to read without a connection.")},
    };
}

QStringList WelcomeCopy::subjects()
{
    return {
        tr("Mathematics"),
        tr("Statistics"),
        tr("Computer Science"),
        tr("Physics"),
        tr("Economics"),
        tr("Engineering"),
        tr("Life Sciences"),
        tr("Humanities"),
    };
}

// The fields are filled by position: the two equal strings after the asset are name and
// spokenName. Those three stay untranslated, while the rest go through tr().
QList<WelcomeCopy::Member> WelcomeCopy::members()
{
    return {
        {QStringLiteral("VarnelMark"), QStringLiteral("Varnel"), QStringLiteral("Varnel"), tr("Lernits and Courses"),
            tr("Compact, citable lessons: slides, a recorded presentation and, where available, the code behind "
               "them."),
            tr("The learning platform")},
    };
}

} // namespace screens
