#pragma once

// What grounding reads of the study context: the open document's source extractor and the
// reference of a place in the component being studied. Navigation to a cited place and the
// conversation scope of a study live here too, as grounding's view of the study floor's context.
// Thread: GUI thread (the context's own).

#include "ai/client/ConversationScope.h"
#include "ai/grounding/NavigationOutcome.h"
#include "ai/grounding/SourceExtractor.h"
#include "ai/grounding/SourceRef.h"
#include "study/viewer/AIStudyContext.h"

#include <memory>

namespace ai::grounding {

// The context's extractor, when it has one and grounding's factory made it.
std::shared_ptr<SourceExtractor> extractorOf(const study::AIStudyContext &context);

// The reference of `locator` in the context's component: the study's course and Lernit, the
// component, its fingerprint and catalogue version when known.
SourceRef sourceRef(const study::AIStudyContext &context, SourceLocator locator);

// Opens the place `ref` cites, checked in this order: a reference without component opens nothing;
// one of another component is left to the caller; one whose fingerprint differs from the open
// document's (when both are known) may point at pages that moved. Otherwise the context's
// navigation request becomes the place: a range shows its first page, a recording stretch its
// start, a selection its page, any other place the component itself. Whether the page or moment
// exists is the viewer's business.
NavigationOutcome navigate(study::AIStudyContext &context, const SourceRef &ref);

// What the conversations about the studied component are filed under: the study's course (when
// it has one) and Lernit, and the component shown, each with its title.
ConversationScope scope(const study::AIStudyContext &context);

} // namespace ai::grounding
