/*
 * Turns the viewer's events into keyed reads and writes on the position and bookmark stores, and
 * holds no learner data of its own. Bookmark lookups and toggles both go through currentAnchor(),
 * which is worked out from the saved position, so a position write can change which bookmark
 * counts as set. The recording methods first drop numbers that cannot be a place, then choose
 * whether the store writes at once or when its interval allows.
 */
#include "StudyRecords.h"

#include "learning/AnchoredBookmarkStore.h"
#include "learning/LearningPositionStore.h"

#include <cmath>

namespace study {

using learning::LearningPositionStore;

StudyRecords::StudyRecords(StudyEnvironment environment) : m_environment(environment) { }

learning::LearningPositionKey StudyRecords::positionKey(
    const ComponentStudyContext &context, const catalogue::LernitComponent &component)
{
    // All three ids go into the key, so a position belongs to the component as studied in this
    // course and Lernit.
    return {context.courseID, context.lernitID, component.id};
}

std::optional<learning::ComponentLearningPosition> StudyRecords::savedPosition(
    const std::optional<ComponentStudyContext> &context, const catalogue::LernitComponent &component) const
{
    if (!context)
        return std::nullopt;
    return m_environment.positions.position(positionKey(*context, component));
}

learning::LearningAnchor StudyRecords::currentAnchor(
    const std::optional<ComponentStudyContext> &context, const catalogue::LernitComponent &component) const
{
    // Without a context nothing is saved, both tests below fail and the result is the plain
    // component anchor.
    const std::optional<learning::ComponentLearningPosition> saved = savedPosition(context, component);
    // The limit is exclusive: a saved 1.0 still gives the component anchor, while 1.5 gives a
    // timestamp at 1.5.
    if (component.isVideo() && saved && saved->videoResumeSeconds && *saved->videoResumeSeconds > 1)
        return learning::LearningAnchor::videoTimestamp(component.id, *saved->videoResumeSeconds);
    if (component.isPDF() && saved && saved->documentPage && *saved->documentPage >= 1)
        return learning::LearningAnchor::documentPage(component.id, *saved->documentPage);
    return learning::LearningAnchor::component(component.id);
}

bool StudyRecords::isBookmarkSet(
    const std::optional<ComponentStudyContext> &context, const catalogue::LernitComponent &component) const
{
    if (!context)
        return false;
    // The lookup uses the anchor of this moment: once the saved page moves from 3 to 4, it asks
    // about page 4 and no longer about page 3.
    return m_environment.bookmarks.bookmark(context->courseID, context->lernitID, currentAnchor(context, component))
        .has_value();
}

bool StudyRecords::isCompletionShown(
    const std::optional<ComponentStudyContext> &context, const catalogue::LernitComponent &component) const
{
    const std::optional<learning::ComponentLearningPosition> saved = savedPosition(context, component);
    // A component without a saved position counts as not complete.
    return saved && saved->isComplete();
}

void StudyRecords::recordOpened(const ComponentStudyContext &context, const catalogue::LernitComponent &component)
{
    // The component is copied into the callable, so it holds no reference to the caller's
    // argument. The store supplies the position and the time.
    const auto opened = [component](learning::ComponentLearningPosition &position, const QDateTime &now) {
        return position.applyOpened(component, now);
    };
    core::discardResult(m_environment.positions.update(
                            positionKey(context, component), component, LearningPositionStore::Write::Now, opened),
        "the store keeps its own error; the record is tried again while no position exists");
}

void StudyRecords::toggleBookmark(
    const std::optional<ComponentStudyContext> &context, const catalogue::LernitComponent &component)
{
    if (!context)
        return;
    learning::AnchoredBookmarkStore &bookmarks = m_environment.bookmarks;
    // Worked out once and used for both the lookup and the adding, so one toggle cannot remove at
    // one place and add at another.
    const learning::LearningAnchor anchor = currentAnchor(context, component);
    if (const std::optional<learning::AnchoredBookmark> found
        = bookmarks.bookmark(context->courseID, context->lernitID, anchor)) {
        // Deletion goes by the id of the record found. The return matters: without it the bookmark
        // would be added again straight away.
        core::discardResult(bookmarks.deleteBookmark(found->clientID), "the store keeps its own error");
        return;
    }
    if (bookmarks.writesAreBlocked())
        return;
    // Adding looks the place up once more and keeps a bookmark that appeared meanwhile.
    core::discardResult(bookmarks.addBookmark(context->courseID, context->lernitID, anchor, context->lernitTitle,
                            component.displayTitle(), component.version),
        "the store keeps its own error");
}

void StudyRecords::setCompleted(const std::optional<ComponentStudyContext> &context,
    const catalogue::LernitComponent &component, bool shownCompletion)
{
    if (!context)
        return;
    // The new mark comes from what was on screen, not from a fresh read: a learner who saw "not
    // complete" (false) stores true, even if the stored state changed in between.
    core::discardResult(m_environment.positions.setManualCompletion(positionKey(*context, component), component,
                            LearningPositionStore::Write::Now, !shownCompletion),
        "the store keeps its own error");
}

void StudyRecords::recordVideoPosition(const std::optional<ComponentStudyContext> &context,
    const catalogue::LernitComponent &component, double seconds, std::optional<double> duration, Report report)
{
    // Unusable seconds drop the whole report, an unusable duration only itself: 42 seconds with a
    // NaN duration still records 42.
    if (!context || !std::isfinite(seconds))
        return;
    // A duration that is no finite length says nothing; the position keeps the one it knows.
    if (duration && !std::isfinite(*duration))
        duration.reset();
    // A pause may be the last report a player sends, so it is not left waiting. Progress reports
    // repeat, and a later one can carry the place.
    const auto write
        = report == Report::Pause ? LearningPositionStore::Write::Now : LearningPositionStore::Write::WhenDue;
    core::discardResult(m_environment.positions.recordVideoProgress(
                            positionKey(*context, component), component, write, seconds, duration),
        "the store keeps its own error");
}

// Page 4 of 4 is recorded; page 5 of 4, page 0 and page 1 of 0 are dropped.
void StudyRecords::recordDocumentPage(const std::optional<ComponentStudyContext> &context,
    const catalogue::LernitComponent &component, qint64 page, qint64 pageCount)
{
    // A page outside the document is no place to resume at.
    if (!context || page < 1 || pageCount < page)
        return;
    // Page turns wait for the write interval, so the latest page may stay pending until flush() is
    // called.
    core::discardResult(m_environment.positions.recordDocumentPage(positionKey(*context, component), component,
                            LearningPositionStore::Write::WhenDue, page, pageCount),
        "the store keeps its own error");
}

void StudyRecords::flush()
{
    core::discardResult(m_environment.positions.flush(), "the changes stay pending for the next write");
}

} // namespace study
