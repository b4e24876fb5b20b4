/*
 * Connects citations with the component being studied. sourceRef takes the ids, fingerprint and
 * version from the context, and navigate later holds such a reference against the context before
 * it asks for a move. Only navigate changes the context, and only once its checks have passed.
 */
#include "StudyGrounding.h"

#include <utility>

namespace ai::grounding {

// The cast gives null both for a missing extractor and for one of another type; otherwise the
// result shares ownership with the context.
std::shared_ptr<SourceExtractor> extractorOf(const study::AIStudyContext &context)
{
    return std::dynamic_pointer_cast<SourceExtractor>(context.extractor());
}

SourceRef sourceRef(const study::AIStudyContext &context, SourceLocator locator)
{
    SourceRef ref;
    ref.courseID = context.context().courseID;
    ref.lernitID = context.context().lernitID;
    ref.componentID = context.component().id;
    ref.contentFingerprint = context.fingerprint();
    ref.serverVersion = context.component().version;
    ref.locator = std::move(locator);
    return ref;
}

namespace {

// Only builds the request. For a range 3–7, page() is the first page, so it leads to page 3.
study::StudyNavigationRequest requestFor(qint64 componentID, const SourceLocator &locator)
{
    switch (locator.kind()) {
    case SourceLocator::Kind::Page:
    case SourceLocator::Kind::PageRange:
    case SourceLocator::Kind::Selection:
        return study::StudyNavigationRequest::toPage(componentID, locator.page());
    case SourceLocator::Kind::TimeRange:
        return study::StudyNavigationRequest::toMoment(componentID, locator.start());
    case SourceLocator::Kind::Note:
    case SourceLocator::Kind::Code:
    case SourceLocator::Kind::LernitText:
        break;
    }
    return study::StudyNavigationRequest {componentID, study::StudyNavigationRequest::Place::Component, 0, 0};
}

} // namespace

NavigationOutcome navigate(study::AIStudyContext &context, const SourceRef &ref)
{
    // Must stay ahead of the request, which dereferences the component id.
    if (!ref.componentID)
        return NavigationOutcome::noComponent();
    const study::StudyNavigationRequest request = requestFor(*ref.componentID, ref.locator);
    if (*ref.componentID != context.component().id)
        return NavigationOutcome::otherComponent(*ref.componentID);
    // A fingerprint missing on either side counts as no objection, and the place is opened.
    if (ref.contentFingerprint && context.fingerprint() && *ref.contentFingerprint != *context.fingerprint())
        return NavigationOutcome::contentChanged();
    context.setNavigationRequest(request);
    return NavigationOutcome::opened();
}

// Copies ids and titles, so the scope does not follow later changes of the context.
ConversationScope scope(const study::AIStudyContext &context)
{
    const study::ComponentStudyContext &study = context.context();
    ConversationScope scope;
    scope.courseID = study.courseID;
    scope.lernitID = study.lernitID;
    scope.componentID = context.component().id;
    scope.courseTitle = study.courseTitle;
    scope.lernitTitle = study.lernitTitle;
    scope.componentTitle = context.component().displayTitle();
    return scope;
}

} // namespace ai::grounding
