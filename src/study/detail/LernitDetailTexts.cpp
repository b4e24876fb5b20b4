/*
 * Picks the wording that depends on several flags or on an enumeration, while the header holds the
 * one-line texts. The order of the tests is the rule here: the first state that matches decides,
 * and the last return serves whatever is left. Nothing is kept between calls.
 */
#include "LernitDetailTexts.h"

#include <QLocale>

namespace study {

QString LernitDetailTexts::studyTitle(StudyAction action, Availability availability)
{
    const bool offline = availability == Availability::Offline;
    // Start leaves the switch for the shared last return, so the function ends in a text on each
    // path; Resume with Offline gives "Resume Offline".
    switch (action) {
    case StudyAction::Resume:
        return offline ? tr("Resume Offline") : tr("Resume");
    case StudyAction::Review:
        return offline ? tr("Review Offline") : tr("Review");
    case StudyAction::Start:
        break;
    }
    return offline ? tr("Start Offline") : tr("Start");
}

QString LernitDetailTexts::savedDetailsTitle(bool saved, bool coverDownloading, bool coverFailed)
{
    // Either cover state outranks saved, so a saved Lernit whose cover failed reads "Details
    // saved".
    if (coverDownloading || coverFailed)
        return tr("Details saved");
    return saved ? tr("Details saved on this device") : tr("Save Lernit details");
}

QString LernitDetailTexts::savedDetailsMessage(bool saved, bool coverDownloading, bool coverFailed)
{
    // Downloading is tested before failure: with both flags set, the text speaks of the download
    // under way.
    if (coverDownloading)
        return tr("The description is saved. Downloading the preview cover…");
    if (coverFailed)
        return tr("The description is saved, but the cover download failed. Tap to retry when online.");
    if (saved)
        return tr("The description and available cover are on this device. Enrolled files downloaded below are "
                  "stored separately.");
    return tr("Saves the description and available cover. Enrolled files can be downloaded separately below.");
}

QString LernitDetailTexts::savedDetailsHint(bool saved, bool coverFailed)
{
    if (coverFailed)
        return tr("Retries the preview cover download");
    return saved ? tr("Removes the saved details from this device")
                 : tr("Saves the description and available cover on this device");
}

QString LernitDetailTexts::size(qint64 bytes)
{
    // SI units count in thousands, with one decimal: 1500000 bytes become 1.5 MB, the decimal sign
    // following the default locale.
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

QString LernitDetailTexts::statusText(learning::LernitLearningStatus status)
{
    switch (status) {
    case learning::LernitLearningStatus::InProgress:
        return tr("In progress");
    case learning::LernitLearningStatus::Completed:
        return tr("Completed");
    case learning::LernitLearningStatus::NotStarted:
        break;
    }
    return tr("Not started");
}

} // namespace study
