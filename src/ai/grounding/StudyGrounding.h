#pragma once

// What grounding reads of the study context: the open document's source extractor and the
// reference of a place in the component being studied. Navigation to a cited place and the
// conversation scope of a study live here too, as grounding's view of the study floor's context.
// Thread: GUI thread (the context's own).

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

} // namespace ai::grounding
