#pragma once

// StudyRecords: what the study viewer writes to the learner's records and reads back from them:
// the opening record of a component, resume positions of videos and documents, the manual
// completion mark and exact-place bookmarks. Every record is keyed by the study context's course
// and Lernit and the component concerned; without a context nothing is read or written.
//
// Every write ignores its failure: the stores keep their own persistence error and write block,
// and their screens report them. Positions from periodic reports and page changes go through the
// position store's write interval; pauses, completion marks and opening records are written at
// once; flush() writes what is pending.
//
// Thread: GUI thread. Ownership: the stores belong to the app and outlive this value.

#include "catalogue/LernitComponent.h"
#include "learning/ComponentLearningPosition.h"
#include "learning/LearningAnchor.h"
#include "study/common/ComponentStudyContext.h"
#include "study/common/StudyEnvironment.h"

#include <optional>

namespace study {

class StudyRecords
{
public:
    enum class Report {
        Progress, // a periodic report while playing
        Pause, // playback paused or the player went away
    };

    explicit StudyRecords(StudyEnvironment environment);

    static learning::LearningPositionKey positionKey(
        const ComponentStudyContext &context, const catalogue::LernitComponent &component);

    std::optional<learning::ComponentLearningPosition> savedPosition(
        const std::optional<ComponentStudyContext> &context, const catalogue::LernitComponent &component) const;
    // The place a bookmark would mark now: the video moment past 1 second, else the page from 1,
    // else the component.
    learning::LearningAnchor currentAnchor(
        const std::optional<ComponentStudyContext> &context, const catalogue::LernitComponent &component) const;
    bool isBookmarkSet(
        const std::optional<ComponentStudyContext> &context, const catalogue::LernitComponent &component) const;
    // The learner's mark when set, else the completion derived from progress.
    bool isCompletionShown(
        const std::optional<ComponentStudyContext> &context, const catalogue::LernitComponent &component) const;

    // Takes the component's content version and marks it opened now, written at once.
    void recordOpened(const ComponentStudyContext &context, const catalogue::LernitComponent &component);
    void toggleBookmark(
        const std::optional<ComponentStudyContext> &context, const catalogue::LernitComponent &component);
    // Stores the opposite of the completion the learner saw as their own mark.
    void setCompleted(const std::optional<ComponentStudyContext> &context, const catalogue::LernitComponent &component,
        bool shownCompletion);
    // Only finite seconds are recorded, for the component whose player reported them.
    void recordVideoPosition(const std::optional<ComponentStudyContext> &context,
        const catalogue::LernitComponent &component, double seconds, std::optional<double> duration, Report report);
    void recordDocumentPage(const std::optional<ComponentStudyContext> &context,
        const catalogue::LernitComponent &component, qint64 page, qint64 pageCount);
    void flush();

private:
    StudyEnvironment m_environment;
};

} // namespace study
