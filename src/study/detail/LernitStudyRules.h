#pragma once

// LernitStudyRules: the decisions of the Lernit page that follow from values alone: which
// component the primary button opens and how it reads, when a component counts as complete,
// resumable, downloadable or streaming only, how the note buttons read, which layout and which
// certificate block show, and which addresses may be handed to the desktop.
// Thread: any; plain functions.

#include "LernitDetailTexts.h"
#include "catalogue/Lernit.h"
#include "catalogue/LernitCertificate.h"
#include "catalogue/LernitComponent.h"
#include "learning/ComponentLearningPosition.h"
#include "learning/LernitLearningRecord.h"
#include "ui/DynamicTypeSize.h"

#include <QList>
#include <QUrl>

#include <functional>
#include <optional>

namespace study {

class LernitStudyRules
{
public:
    using Position = std::optional<learning::ComponentLearningPosition>;
    using PositionOf = std::function<Position(const catalogue::LernitComponent &)>;
    using IsDownloaded = std::function<bool(const catalogue::LernitComponent &)>;

    // The learner's mark when set, else the completion reached by progress; none is not complete.
    static bool isComplete(const Position &position);
    // Past 3.0 seconds of a video or on page 2 or later of a document.
    static bool isResumable(const Position &position);
    static LernitDetailTexts::StudyAction studyAction(const Position &position);
    static QString studyTitle(const Position &position, bool downloaded);
    static QString studySymbol(const Position &position);
    // Index into `components` of the one the primary button opens: the first started and
    // unfinished, else the first unstarted, else the first; none for an empty list.
    static std::optional<qsizetype> primaryComponent(
        const QList<catalogue::LernitComponent> &components, const PositionOf &positionOf);
    // The first component offered for download that is not downloaded yet.
    static std::optional<qsizetype> nextDownloadableComponent(
        const QList<catalogue::LernitComponent> &components, const IsDownloaded &isDownloaded);

    static bool hasOpenButton(const catalogue::LernitComponent &component, bool downloaded);
    static bool hasDownloadButton(const catalogue::LernitComponent &component, bool downloaded);
    // A streaming playlist ("m3u8" in any case) that is not downloaded: it can only be streamed.
    static bool isStreamingOnly(const catalogue::LernitComponent &component, bool downloaded);
    static bool showsSize(const catalogue::LernitComponent &component);

    // The study area's rule: any typed note (spaces too) or any drawing data counts.
    static bool hasNote(const std::optional<learning::LernitLearningRecord> &record);
    // The study section's rule: a typed note that is not empty once trimmed, or non-empty drawing.
    static bool hasPersonalNote(const std::optional<learning::LernitLearningRecord> &record);
    static bool hasHandwriting(const std::optional<learning::LernitLearningRecord> &record);

    // Regular width and a text size below the accessibility sizes.
    static bool usesWideLayout(bool regularWidth, ui::DynamicTypeSize size);
    static constexpr int wideLayoutMinimumWidth = 820;
    // The About text folds when it has more than 320 user-perceived characters.
    static bool isCollapsibleDescription(const QString &description);
    static constexpr int collapsedDescriptionLines = 8;
    // The instructor's name (or the fallback) shows once known or once the detail load returned.
    static bool showsInstructor(const catalogue::Lernit &lernit, bool didAttemptDetail);

    // Only http and https addresses with a host are handed to the desktop.
    static bool isOutsideWebAddress(const QUrl &url);

    enum class CertificateBlock {
        None,
        Certificate, // the card without the quiz address
        CertificateWithQuiz, // the card with the quiz address
        QuizInvitation,
    };
    static CertificateBlock certificateBlock(const std::optional<catalogue::LernitCertificate> &certificate,
        const std::optional<QUrl> &quizURL, bool enrolled);
};

} // namespace study
