/*
 * Turns learning positions, components, records and certificates into the choices the page shows.
 * An empty position means that the component was never started; completion and resumability are
 * worked out first, and the button's action, title and symbol build on them. The list searches ask
 * their callers for positions and download state through callbacks. No state is kept, so the order
 * of calls does not matter.
 */
#include "LernitStudyRules.h"

#include "catalogue/PathExtension.h"
#include "core/Graphemes.h"

namespace study {

using catalogue::LernitComponent;
using Action = LernitDetailTexts::StudyAction;

bool LernitStudyRules::isComplete(const Position &position)
{
    return position && position->isComplete();
}

bool LernitStudyRules::isResumable(const Position &position)
{
    if (!position)
        return false;
    // Either value is enough. A video at exactly 3.0 seconds or a document on page 1 is not
    // resumable; 3.1 seconds or page 2 is.
    return (position->videoResumeSeconds && *position->videoResumeSeconds > 3.0)
        || (position->documentPage && *position->documentPage >= 2);
}

// Completion wins over resumability: a finished video stopped at 40 seconds gives Review. An
// unfinished one stopped at 2 seconds gives Start.
LernitDetailTexts::StudyAction LernitStudyRules::studyAction(const Position &position)
{
    const bool complete = isComplete(position);
    if (isResumable(position) && !complete)
        return Action::Resume;
    return complete ? Action::Review : Action::Start;
}

QString LernitStudyRules::studyTitle(const Position &position, bool downloaded)
{
    return LernitDetailTexts::studyTitle(studyAction(position),
        downloaded ? LernitDetailTexts::Availability::Offline : LernitDetailTexts::Availability::Online);
}

// Must stay in step with studyAction, so completion is tested before resumability. The last return
// serves a position that exists but is too early to resume.
QString LernitStudyRules::studySymbol(const Position &position)
{
    if (!position)
        return QStringLiteral("play.fill");
    if (isComplete(position))
        return QStringLiteral("arrow.counterclockwise");
    if (isResumable(position))
        return QStringLiteral("play.circle.fill");
    return QStringLiteral("play.fill");
}

// The positions are read once per component and share its index. With complete, unstarted and
// started components in that order the result is 2; without the third it is 1.
std::optional<qsizetype> LernitStudyRules::primaryComponent(
    const QList<LernitComponent> &components, const PositionOf &positionOf)
{
    if (components.isEmpty())
        return std::nullopt;
    QList<Position> positions;
    positions.reserve(components.size());
    for (const LernitComponent &component : components)
        positions.append(positionOf(component));
    // Each pass scans the whole list: a started component late in the list wins over an
    // unstarted one early in it.
    for (qsizetype i = 0; i < positions.size(); ++i) {
        // Started means that a position exists, even one too early for isResumable.
        if (positions[i] && !isComplete(positions[i]))
            return i;
    }
    for (qsizetype i = 0; i < positions.size(); ++i) {
        if (!positions[i])
            return i;
    }
    // Only completed components are left here, and the list is not empty, so index 0 is valid.
    return 0;
}

// No result means either that nothing is offered for download or that all of it is already
// downloaded.
std::optional<qsizetype> LernitStudyRules::nextDownloadableComponent(
    const QList<LernitComponent> &components, const IsDownloaded &isDownloaded)
{
    for (qsizetype i = 0; i < components.size(); ++i) {
        if (components[i].canDownload() && !isDownloaded(components[i]))
            return i;
    }
    return std::nullopt;
}

bool LernitStudyRules::hasOpenButton(const LernitComponent &component, bool downloaded)
{
    return downloaded || component.streamURL || component.downloadURL;
}

bool LernitStudyRules::hasDownloadButton(const LernitComponent &component, bool downloaded)
{
    return !downloaded && component.canDownload();
}

bool LernitStudyRules::isStreamingOnly(const LernitComponent &component, bool downloaded)
{
    return !downloaded && !component.canDownload() && component.downloadURL
        && catalogue::lowerCasePathExtension(*component.downloadURL) == u"m3u8";
}

bool LernitStudyRules::showsSize(const LernitComponent &component)
{
    // An unknown size and a size of 0 are both left out.
    return component.sizeBytes && *component.sizeBytes >= 1;
}

bool LernitStudyRules::hasNote(const std::optional<learning::LernitLearningRecord> &record)
{
    return record && (!record->typedNote.isEmpty() || record->pencilDrawingData.has_value());
}

bool LernitStudyRules::hasPersonalNote(const std::optional<learning::LernitLearningRecord> &record)
{
    // Stricter than hasNote: a typed note of two spaces without a drawing counts there but not
    // here.
    return record && (!record->typedNote.trimmed().isEmpty() || record->hasDrawing());
}

bool LernitStudyRules::hasHandwriting(const std::optional<learning::LernitLearningRecord> &record)
{
    return record && record->hasDrawing();
}

bool LernitStudyRules::usesWideLayout(bool regularWidth, ui::DynamicTypeSize size)
{
    return regularWidth && !ui::isAccessibilitySize(size);
}

bool LernitStudyRules::isCollapsibleDescription(const QString &description)
{
    // Counts graphemes because QString::size counts UTF-16 units, where one emoji can take
    // several. Exactly 320 does not fold; 321 does.
    return core::graphemeCount(description) > 320;
}

bool LernitStudyRules::showsInstructor(const catalogue::Lernit &lernit, bool didAttemptDetail)
{
    return lernit.hasInstructorName() || didAttemptDetail;
}

bool LernitStudyRules::isOutsideWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"https" || scheme == u"http") && !url.host().isEmpty();
}

// A pass is decided first, whatever the score or enrolment. A certificate not passed, with score 0
// and no hash, falls through and is treated as if there were none, so an enrolled learner with a
// quiz address gets the invitation.
LernitStudyRules::CertificateBlock LernitStudyRules::certificateBlock(
    const std::optional<catalogue::LernitCertificate> &certificate, const std::optional<QUrl> &quizURL, bool enrolled)
{
    if (certificate) {
        if (certificate->passed)
            return CertificateBlock::Certificate;
        if ((certificate->quizScore && *certificate->quizScore >= 1) || certificate->hash)
            return CertificateBlock::CertificateWithQuiz;
    }
    if (quizURL && enrolled)
        return CertificateBlock::QuizInvitation;
    return CertificateBlock::None;
}

} // namespace study
