/*
 * Supplies the Lernit page with its translated wording, computed on each call from the arguments.
 * Fixed labels and two-way choices are written inline, while texts that weigh several states are
 * declared here and defined in the source file. Callers hand over flags, enumerators, titles or
 * byte counts, so a text can be had without a store, a model or a widget.
 */
#pragma once

// LernitDetailTexts: every text the Lernit page shows or speaks, in one place, so that each is
// written once and tested by code point. Plain functions of their inputs.
// Thread: any (tr() only).

#include "learning/LernitLearningStatus.h"

#include <QCoreApplication>
#include <QString>

namespace study {

class LernitDetailTexts
{
    // Gives a class that is no QObject its own tr(), with the class name as translation context.
    // The macro ends in a private section, so the public: after it must stay.
    Q_DECLARE_TR_FUNCTIONS(LernitDetailTexts)

public:
    enum class StudyAction {
        Start,
        Resume,
        Review,
    };
    // Kept as an enumeration of its own so that a call to studyTitle names both choices instead of
    // passing a bare bool.
    enum class Availability {
        Online,
        Offline, // the component is downloaded
    };

    // Page and toolbar.
    static QString pageTitle() { return tr("Lernit"); }
    // Names what a click will do, not the present state: a bookmarked Lernit gets "Remove
    // Bookmark".
    static QString bookmarkLabel(bool bookmarked) { return bookmarked ? tr("Remove Bookmark") : tr("Bookmark Lernit"); }
    static QString shareLabel() { return tr("Share Lernit"); }
    static QString alertTitle() { return tr("Couldn’t update Lernit"); }
    // Stands in when an error is reported with an empty message, so the alert still has a body.
    static QString alertFallbackMessage() { return tr("Please try again."); }
    static QString ok() { return tr("OK"); }
    static QString removeTitle() { return tr("Remove saved details?"); }
    static QString removeButton() { return tr("Remove Saved Details"); }
    static QString cancel() { return tr("Cancel"); }
    static QString removeMessage() { return tr("The Lernit stays available online."); }

    // Header and About.
    static QString kicker() { return tr("LERNIT"); }
    static QString loadingInstructor() { return tr("Loading instructor…"); }
    static QString aboutHeading() { return tr("About this Lernit"); }
    static QString showMore() { return tr("Show more"); }
    static QString showLess() { return tr("Show less"); }

    // Study area.
    static QString studyTitle(StudyAction action, Availability availability);
    static QString loadingContent() { return tr("Loading content…"); }
    static QString studyExplanation() { return tr("Opens in the app, with resume, bookmarks and offline download."); }
    // Takes the same flag as noteButton but words it for the study area; a change to one does not
    // reach the other.
    static QString noteAction(bool hasNote) { return hasNote ? tr("Open note") : tr("Write note"); }
    static QString download() { return tr("Download"); }
    // The title is joined on after translation, so it comes last in every language, and the
    // translated part must keep its closing space: "Download " and "Week 1" give "Download Week
    // 1".
    static QString downloadLabel(const QString &title) { return tr("Download ") + title; }
    static QString downloadingLabel(const QString &title) { return tr("Downloading ") + title; }

    // Saved-details card, Brevixes, web page.
    static QString savedDetailsTitle(bool saved, bool coverDownloading, bool coverFailed);
    // Title, message and hint describe one card, so they should be given the same flags; the hint
    // takes no download flag and reads the same while a cover is loading.
    static QString savedDetailsMessage(bool saved, bool coverDownloading, bool coverFailed);
    static QString savedDetailsHint(bool saved, bool coverFailed);
    static QString brevixHeading() { return tr("Brevixes"); }
    static QString brevixExplanation() { return tr("Code published alongside this Lernit."); }
    // Expects the name already cut out of the address; nothing is parsed here.
    static QString openBrevix(const QString &lastPathComponent) { return tr("Open Brevix ") + lastPathComponent; }
    static QString openOn(const QString &host) { return tr("Open on ") + host; }

    // Content section.
    static QString contentTitle() { return tr("Lernit content"); }
    static QString enrolled() { return tr("Enrolled"); }
    static QString checkingSession() { return tr("Checking your Varnel session…"); }
    static QString signInPrompt()
    {
        return tr("Sign in to see the components included with your enrolment and download permitted files.");
    }
    static QString signIn() { return tr("Sign in to Varnel"); }
    static QString completingSignIn() { return tr("Completing secure sign-in…"); }
    static QString loadingComponents() { return tr("Loading components…"); }
    static QString refreshEnrolments() { return tr("Refresh enrolments"); }
    static QString tryAgain() { return tr("Try Again"); }
    // An empty list has two meanings: the learner is enrolled but nothing is available, or the
    // Lernit is outside their enrolments. The flag keeps the two apart.
    static QString noComponents(bool enrolled)
    {
        return enrolled ? tr("No components are currently available for this Lernit.")
                        : tr("This Lernit is not included in your current enrolments.");
    }
    static QString offline() { return tr("Offline"); }
    static QString completed() { return tr("Completed"); }
    static QString streamingOnly() { return tr("Streaming only"); }
    // The byte count in the locale's decimal units ("1.5 MB").
    static QString size(qint64 bytes);

    // Study status and note.
    static QString studyToolsTitle() { return tr("Personal study tools"); }
    static QString studyStatus() { return tr("Study status"); }
    static QString statusText(learning::LernitLearningStatus status);
    static QString noteButton(bool hasNote) { return hasNote ? tr("Edit personal note") : tr("Add personal note"); }
    static QString includesHandwriting() { return tr("Includes handwriting"); }
    static QString privacyLine()
    {
        return tr("Bookmarks, status and notes are private on this device until Varnel provides account sync.");
    }

    // The placeholder of a web page opened in the browser.
    static QString openedInBrowser() { return tr("Opened in your browser"); }
    static QString openAgain() { return tr("Open again"); }
    static QString done() { return tr("Done"); }
};

} // namespace study
